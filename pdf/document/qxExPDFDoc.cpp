/*
 * Frees the form-field list before the base class frees the rest of the document.
 */
#include "qxExPDFDoc.h"

namespace qx {

void TqxExPDFDocument::FreeDocument() {
    FormFields.reset();
    TqxCustomPDFDocument::FreeDocument();
}

}  // namespace qx
