# Runs ui-gallery into a fresh folder and checks that each picture it promises is a non-empty PNG.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GALLERY}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ui-gallery failed: ${result}")
endif()
foreach(picture frame.png job-window.png meter-box.png multi-meter-box.png login.png edit-user.png controls.png
                drawing.png scrolling.png matrix-grid.png preview.png property-dialog.png property-rows.png
                session-window.png warning-box.png
                question-box.png order-box.png about-box.png
                citation-box.png server-version-box.png server-address-box.png variables-box.png
                preferences-box.png matrix-properties-box.png export-column-names-box.png export-box.png
                export-mpsir-rates-box.png record-grid.png record-grid-arrow.png find-variable.png
                selection-statement.png data-page.png output-page.png missing-database-box.png
                linked-database-box.png import-database-box.png result-window.png survival-window.png
                matrix-options-box.png matrix-freq-options-box.png matrix-surv-options-box.png
                matrix-sir-options-box.png matrix-sir-freq-options-box.png matrix-prev-options-box.png
                filter-number-box.png sig-level-box.png est-interval-box.png variable-categories.png
                description-box.png edit-variable.png event-variable.png add-rest.png
                print-preview.png page-number-box.png rejected-variables-box.png export-variables.png
                merge-all.png dictionary.png merged-variable.png cause-of-death.png selection-page.png
                selection-page-person.png table-page.png table-window.png
                case-options-box.png find-box.png table-preview.png table-column-popup.png rate-data-page.png
                rate-statistic-page.png rate-selection-page.png rate-table-page.png rate-output-page.png
                rate-statistic-mpsir.png
                kind-windows.png freq-statistic-trends.png freq-output-page.png case-table-page.png
                prev-data-page.png prev-selection-page.png prev-statistic-page.png prev-table-page.png
                prev-cohorts-page.png prev-output-page.png
                survival-session-data.png survival-session-statistic.png survival-session-selection.png
                survival-session-table.png survival-session-output.png
                sir-rates-page.png rate-select-browse.png rate-select-replace.png
                sir-selection-page.png sir-parameters-page.png sir-events-page.png sir-statistic-page.png
                sir-output-page.png sir-table-page.png sir-table-frequencies.png sir-table-listing.png
                srv-parameters-page.png srv-parameters-period.png)
  if(NOT EXISTS "${OUT}/${picture}")
    message(FATAL_ERROR "ui-gallery wrote no ${picture}")
  endif()
  file(SIZE "${OUT}/${picture}" size)
  file(READ "${OUT}/${picture}" signature LIMIT 4 HEX)
  if(size EQUAL 0 OR NOT signature STREQUAL "89504e47")
    message(FATAL_ERROR "${picture} is not a PNG picture (${size} bytes)")
  endif()
endforeach()
