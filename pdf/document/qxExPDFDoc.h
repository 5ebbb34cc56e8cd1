// First descendant of the document component: adds what the form and
// attachment features need.
#pragma once

#include <functional>
#include <string>

#include "qxCstPDFDoc.h"

namespace qx {

class TqxExPDFDocument : public TqxCustomPDFDocument {
public:
    // Raised by the attachment features with the name they are about to use.
    std::function<void(TqxCustomPDFDocument& sender, std::string& name)> OnAttachmentNameChange;

    // Also frees the form-field list built while reading the form.
    void FreeDocument() override;
};

}  // namespace qx
