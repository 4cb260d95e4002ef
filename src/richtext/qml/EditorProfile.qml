import QtWebEngine

// The profile editor pages run in: off the record, so that the pages keep
// nothing on disk.
WebEngineProfile {
    offTheRecord: true
    httpCacheType: WebEngineProfile.MemoryHttpCache
    persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
}
