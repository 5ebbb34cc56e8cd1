#include "FailureDetails.h"

#include <QCoreApplication>

namespace {

using ferrask::TLockFailure;

// One row per failure kind the user can act on.
const struct {
    TLockFailure failure;
    const char* reason;
} Reasons[] = {
    {TLockFailure::Damaged, QT_TRANSLATE_NOOP("FailureDetails", "Это не PDF файл, или он повреждён и не читается.")},
    {TLockFailure::NeedsPassword,
     QT_TRANSLATE_NOOP("FailureDetails", "Файл защищён паролем: без пароля его не открыть.")},
    {TLockFailure::AlreadyLocked,
     QT_TRANSLATE_NOOP("FailureDetails", "Файл уже закрыт: изменить его защиту может только владелец.")},
};

}  // namespace

QString FailureDetails(TLockFailure failure, const QString& fileName) {
    if (failure == TLockFailure::None) return {};
    for (const auto& row : Reasons)
        if (row.failure == failure) return QCoreApplication::translate("FailureDetails", row.reason);
    return QCoreApplication::translate("FailureDetails", "Внутренняя ошибка: %1").arg(fileName);
}
