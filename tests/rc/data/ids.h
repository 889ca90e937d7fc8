// Ids shared with code.
#pragma once
#define IDD_PLAIN 104
