#include "platform/processhardening.h"

namespace Platform {

// Nothing to change, and nothing to say: the call runs before the log file exists, so a line here
// would only reach the terminal, on every start.
void hardenLibrarySearchPath() { }

} // namespace Platform
