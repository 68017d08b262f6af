#include "vsharedconfig.h"

#include <QHash>
#include <QMutex>

namespace {
struct CacheKey
{
    QString name;
    int mode;
    int location;
    bool operator==(const CacheKey &other) const = default;
};

size_t qHash(const CacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.mode, key.location);
}

struct SharedConfigCache
{
    QMutex mutex;
    QHash<CacheKey, VSharedConfig *> configs;
};

Q_GLOBAL_STATIC(SharedConfigCache, sharedConfigCache)
} // namespace

VSharedConfig::VSharedConfig(const QString &fileName, OpenFlags mode, QStandardPaths::StandardLocation type)
    : VConfig(fileName, mode, type)
{
}

VSharedConfig::~VSharedConfig()
{
    if (!m_cached) {
        return;
    }
    SharedConfigCache *cache = sharedConfigCache();
    if (!cache) {
        return;
    }
    QMutexLocker locker(&cache->mutex);
    const CacheKey key { name(), int(openFlags()), int(locationType()) };
    auto it = cache->configs.find(key);
    if (it != cache->configs.end() && it.value() == this) {
        cache->configs.erase(it);
    }
}

VSharedConfig::Ptr VSharedConfig::openConfig(const QString &fileName, OpenFlags mode, QStandardPaths::StandardLocation type)
{
    SharedConfigCache *cache = sharedConfigCache();
    if (!cache) {
        // Opened during static destruction: still a working object, just not shared.
        return Ptr(new VSharedConfig(fileName, mode, type));
    }
    const CacheKey key { fileName, int(mode), int(type) };
    QMutexLocker locker(&cache->mutex);
    if (VSharedConfig *existing = cache->configs.value(key)) {
        // The last holder may be releasing it right now; a count of zero means
        // it is on its way out and must not be handed out again.
        int count = existing->ref.loadAcquire();
        while (count > 0) {
            if (existing->ref.testAndSetOrdered(count, count + 1)) {
                Ptr result(existing);
                existing->ref.deref();
                return result;
            }
            count = existing->ref.loadAcquire();
        }
    }
    auto *config = new VSharedConfig(fileName, mode, type);
    config->m_cached = true;
    cache->configs.insert(key, config);
    return Ptr(config);
}
