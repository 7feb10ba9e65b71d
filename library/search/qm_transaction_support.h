// The transaction layer's side of the generic file's contract (QmFileTransactionSupport): QmFile::BeginTransaction
// gets a QmTransactionOld, QmFile::AppendRecord a QmAppendAction and QmFile::SaveRecord a QmModifyAction.
#pragma once

// Installs the support for every file; library start-up calls it.
void QmInstallTransactionSupport() noexcept;
