// Bodies of GEIS and private-file envelopes. Not read yet: the body is
// reported as not read to its end.
#include "engine/edi_env.h"

int CEDIEnv::ParseGEIS(CFileStream&, int& count) {
  count = 0;
  return 2;
}

int CEDIEnv::ParsePrivateFile(CFileStream&, int& count) {
  count = 0;
  return 2;
}
