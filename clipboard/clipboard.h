// Copy and Append to ClipBoard of the current article.
#pragma once

struct TextView;

// The whole command; nothing when there is no view or no article text.
void CopyArticle(TextView* view, bool append);
