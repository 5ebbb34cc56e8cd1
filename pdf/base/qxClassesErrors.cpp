#include "qxClassesErrors.h"

namespace qx {

namespace qxClasses {
EInvalidID::EInvalidID(int32_t key) : TqxException(FormatMessage("Invalid unique ID (%d)", key)) {}
}  // namespace qxClasses

}  // namespace qx
