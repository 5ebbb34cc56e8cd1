/*
 * Turns a lock job's failure kind into a translated sentence for the error box. It scans a fixed
 * table, returns an empty string for a success, and falls back to an internal-error sentence that
 * carries the file's name.
 */
#include "FailureDetails.h"

#include <QCoreApplication>

namespace {

using ferrask::TLockFailure;

// One row per failure kind the user can act on.
const struct {
    // Each kind appears in only one row, so the linear scan stops at its single match.
    TLockFailure failure;
    // Marked with QT_TRANSLATE_NOOP so the text is found for translation; it is translated only at
    // lookup, under the same FailureDetails context.
    const char* reason;
} Reasons[] = {
    {TLockFailure::Damaged, QT_TRANSLATE_NOOP("FailureDetails", "Это не PDF файл, или он повреждён и не читается.")},
    {TLockFailure::NeedsPassword,
     QT_TRANSLATE_NOOP("FailureDetails", "Файл защищён паролем: без пароля его не открыть.")},
    {TLockFailure::AlreadyLocked,
     QT_TRANSLATE_NOOP("FailureDetails", "Файл уже закрыт: изменить его защиту может только владелец.")},
    {TLockFailure::NoSpace, QT_TRANSLATE_NOOP("FailureDetails", "На диске не хватает места для файла.")},
    {TLockFailure::NoPermission, QT_TRANSLATE_NOOP("FailureDetails", "Нет прав на запись в каталог.")},
    {TLockFailure::FolderMissing,
     QT_TRANSLATE_NOOP("FailureDetails", "Каталог не существует, и его нельзя создать.")},
    {TLockFailure::InputUnreadable,
     QT_TRANSLATE_NOOP("FailureDetails", "Файл не найден или его нельзя прочитать.")},
    {TLockFailure::HardLinks,
     QT_TRANSLATE_NOOP("FailureDetails",
                       "У файла есть другие имена: закрыть его на месте нельзя, они остались бы открытыми.")},
    {TLockFailure::UnsupportedEncryption,
     QT_TRANSLATE_NOOP("FailureDetails", "Файл зашифрован способом, который программа не умеет открывать.")},
};

}  // namespace

QString FailureDetails(TLockFailure failure, const QString& fileName) {
    // None has no row and would otherwise reach the internal-error fallback.
    if (failure == TLockFailure::None) return {};
    for (const auto& row : Reasons)
        if (row.failure == failure) return QCoreApplication::translate("FailureDetails", row.reason);
    // Internal, and any kind without a row, lands here; e.g. Internal for report.pdf gives the
    // internal-error sentence with %1 replaced by report.pdf.
    return QCoreApplication::translate("FailureDetails", "Внутренняя ошибка: %1").arg(fileName);
}
