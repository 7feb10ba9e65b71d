/*
 * Ties a remembered selection to the file it came from. The event handlers all lead to
 * SetModified, which expires the checkpoint and unregisters it in one go. The expired flag
 * therefore also tells whether the checkpoint is still on the file's listener list, and the
 * destructor goes by it. The derived class registers only after its set has been copied, so no
 * event can reach a half-built checkpoint.
 */
#include "library/files/qm_file_check_point.h"

#include "library/core/qm_exception.h"
#include "library/files/qm_file.h"

namespace {

constexpr const char* kClassName = "QmFileCheckPoint";

}  // namespace

QmFileCheckPoint::~QmFileCheckPoint() {
  if (!expired_) {
    file_->RemoveActionListener(*this);
  }
}

void QmFileCheckPoint::FLClose(QmFile& file) {
  SetModified(file);
}

void QmFileCheckPoint::FLDestroy(QmFile& file) {
  SetModified(file);
}

void QmFileCheckPoint::FLOpen(QmFile& file) {
  SetModified(file);
}

void QmFileCheckPoint::FLRefresh(QmFile& file) {
  SetModified(file);
}

void QmFileCheckPoint::FLRecordRemoved(QmFile& file, int32_t, const QmFileRecord*) {
  SetModified(file);
}

void QmFileCheckPoint::FLRecordAdded(QmFile& file, int32_t, const QmFileRecord*) {
  SetModified(file);
}

void QmFileCheckPoint::FLRecordChanged(QmFile& file, int32_t, const QmFileRecord*, int32_t, const QmFileRecord*) {
  SetModified(file);
}

void QmFileCheckPoint::Restore() {
  file_->RestoreCheckPoint(*this);
}

void QmFileCheckPoint::SetModified(QmFile&) try {
  if (!expired_) {
    // Set before the removal, so that neither a further event nor the destructor unregisters a
    // second time.
    expired_ = true;
    file_->RemoveActionListener(*this);
  }
}
QM_TRAIL("SetModified()", kClassName)

void QmFileCheckPoint::Register() {
  file_->AddActionListener(*this);
}

QmPlainFCheckPoint::QmPlainFCheckPoint(QmFile& file) : QmFileCheckPoint(file), set_(file.GetSystemSet()) {
  Register();
}

QmPlainFCheckPoint::QmPlainFCheckPoint(const QmPlainFCheckPoint& other)
    : QmFileCheckPoint(other.GetFile()), set_(other.set_) {
  // The base constructor starts out as not expired, so the state has to be taken over before
  // registration is decided.
  SetExpired(other.IsExpired());
  if (!IsExpired()) {
    Register();
  }
}

std::unique_ptr<QmFileCheckPoint> QmPlainFCheckPoint::Clone() const {
  return std::make_unique<QmPlainFCheckPoint>(*this);
}

void QmPlainFCheckPoint::CopySetTo(QmSet& set) const {
  set = set_;
}
