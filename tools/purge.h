#pragma once
// Purge: drops whole interchanges from a file. The caller keeps a list of the interchanges the
// user left in place; every other interchange of the file is removed. No window code; the Purge
// dialog drives it.
#include <vector>

class CEDIEnv;
class CEDIFile;

namespace tarn {

// Removes (and deletes) every interchange of `file` that `kept` does not hold, in file order.
// Answers the number removed.
int PurgeEnvelopes(CEDIFile& file, const std::vector<const CEDIEnv*>& kept);

}  // namespace tarn
