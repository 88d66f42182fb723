#pragma once
#include <cstdint>

#include "online/QxCloud.h"

// The two cloud save slots (6 and 7) and their files in the signed-in account's cloud storage, "SaveGame0.save"
// and "SaveGame1.save". A save into a cloud slot is uploaded at once; downloads run as a small state machine that
// the game thread steps once per frame, fetching each cloud file into its slot and keeping the files'
// last-modified records in "vrxcloudsave.set". All of it runs on the game thread.

constexpr int32_t kCloudSaveFiles = 2;
constexpr int32_t kCloudSaveFirstSlot = 6;

// The synchroniser's state: 0 start, 1 fetch file 0, 2 wait for it, 4 take its record, 5 fetch file 1, 6 wait for
// it, 8 take its record, 9 idle until restarted.
extern int32_t CloudSaveSyncState;
// The tracked-file records of "SaveGame0.save" and "SaveGame1.save", as "vrxcloudsave.set" holds them.
extern CloudTrackedFile cloudSaveRecords[kCloudSaveFiles];

// Signed in: the shell is asked again only when more than 5 s passed since it was last asked.
bool CloudSaveIsAvailable();
// Starts an upload of the data as cloud file 0 or 1; the answer is not looked at.
void CloudSaveUpload(int32_t index, const void* data, int32_t size);
// Starts a new download cycle when the last one is done, at least 30 s after the last restart, while signed in.
void CloudSaveRestart();
// One step of the synchroniser; nothing while signed out.
void CloudSaveSync();
