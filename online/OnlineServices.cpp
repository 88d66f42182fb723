#include "online/OnlineServices.h"

// INTERIM: profile-statistics transfer state of the online account service; never busy until it is built.
bool OnlineIsProfileStatsBusy() { return false; }
