/*
 * Walks a file's interchanges once and removes those whose address is absent from the kept list,
 * so an empty list removes every one.
 */
#include "tools/purge.h"

#include <algorithm>

#include "engine/edi_env.h"
#include "engine/edi_file.h"

namespace tarn {

int PurgeEnvelopes(CEDIFile& file, const std::vector<const CEDIEnv*>& kept) {
  int removed = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env;) {
    CEDIEnv* next = env->GetNext();  // taken before the removal
    if (std::find(kept.begin(), kept.end(), env) == kept.end()) removed += file.RemoveEnvelope(env);
    env = next;
  }
  return removed;
}

}  // namespace tarn
