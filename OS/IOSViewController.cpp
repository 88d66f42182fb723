#include "OS/IOSViewController.h"

int32_t OsScreenWidth() { return 1024; }
int32_t OsScreenHeight() { return 768; }
