// The clipboard export is not part of this build yet: the commands leave the
// clipboard as it is.
#include "clipboard/clipboard.h"

void CopyArticle(TextView*, bool) {}
