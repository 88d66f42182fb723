#pragma once

// A record pointing at the title key salt; handed back with freeKeySalt.
struct QxKeySaltRecord {
    const char* salt = nullptr;
};

// The application answers the service's questions about the title's secret.
class QxTitleSecretProvider {
public:
    virtual ~QxTitleSecretProvider() = default;
    virtual QxKeySaltRecord* allocKeySalt() = 0;
    virtual void freeKeySalt(QxKeySaltRecord* record) = 0;
    virtual const char* getTitleName() = 0;
    virtual const char* getPlatformName() = 0;
    virtual const char* getVersion() = 0;
};
