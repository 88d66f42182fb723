#pragma once
#include <cstdint>

// The request modules the service core starts, steps and stops. Each init returns 1 when its record was made.

int32_t httpInit();
void httpUpdate();
void httpShutdown();
// The oldest message queued on a long-poll slot (the caller frees it with qxmemFree), or null.
char* httpPopMessage(int32_t slot);

int32_t authInit();
void authUpdate();
void authShutdown();
void authSetSignOutReason(int32_t reason);
int32_t authTakeSignOutReason();

int32_t platesInit();
void platesUpdate();
void platesShutdown();

int32_t docInit();
void docUpdate();
void docShutdown();

int32_t cloudInit();
void cloudUpdate();
void cloudShutdown();
void cloudMarkMemberFileChanged(const char* path);

int32_t avatarInit();
void avatarUpdate();
void avatarShutdown();
void avatarClear();

int32_t presencestoreInit();
void presencestoreUpdate();
void presencestoreShutdown();

int32_t presenceInit();
void presenceUpdate();
void presenceShutdown();
char* presenceNextMessage();

int32_t countriesInit();
void countriesUpdate();
void countriesShutdown();

int32_t accountlinkInit();
void accountlinkUpdate();
void accountlinkShutdown();
void accountlinkRemoteCancel();

int32_t cloudcfgInit();
void cloudcfgUpdate();
void cloudcfgShutdown();

int32_t linkedInit();
void linkedUpdate();
void linkedShutdown();
void linkedClear();

int32_t crewsInit();
void crewsUpdate();
void crewsShutdown();
void crewsClear();

int32_t socialappInit();
void socialappUpdate();
void socialappShutdown();
void socialappClear();

int32_t telemetryInit();
void telemetryUpdate();
void telemetryShutdown();

int32_t profilestatsInit();
void profilestatsUpdate();
void profilestatsShutdown();

int32_t authtokenInit();
void authtokenUpdate();
void authtokenShutdown();
