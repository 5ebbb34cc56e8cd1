// The document component as the application uses it.
#pragma once

#include "qxExProPDFDoc.h"

namespace qx {

class TqxPDFDocument : public TqxExProPDFDocument {};

}  // namespace qx
