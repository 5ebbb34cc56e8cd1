/*
 * Setters for the encryption settings. Each first calls CheckCanChange, which throws while
 * canChange_ is false, so locked settings keep their values.
 */
#include <utility>

#include "qxPDFCrypt.h"

namespace qx {

// The guard every setter calls before it writes.
void TqxPDFEncryptionSettings::CheckCanChange() const {
    if (!canChange_) throw Exception("User cannot change encryption settings");
}

void TqxPDFEncryptionSettings::SetEnabled(bool value) {
    CheckCanChange();
    enabled_ = value;
}

void TqxPDFEncryptionSettings::SetLevel(TqxPDFEncryptionLevel value) {
    CheckCanChange();
    level_ = value;
}

void TqxPDFEncryptionSettings::SetOwnerPassword(std::string value) {
    CheckCanChange();
    ownerPassword_ = std::move(value);
}

void TqxPDFEncryptionSettings::SetUserPassword(std::string value) {
    CheckCanChange();
    userPassword_ = std::move(value);
}

void TqxPDFEncryptionSettings::SetUserPermissions(TqxUserPermissions value) {
    CheckCanChange();
    userPermissions_ = value;
}

}  // namespace qx
