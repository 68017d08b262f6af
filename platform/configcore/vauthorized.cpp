/*
 * Answers whether an action, or a step from one URL to another, is permitted, using settings read
 * on first use. The state sits in one global Restrictions object, whose mutex is taken before its
 * data is touched. For URLs, authorizeUrlAction runs the built-in rules, then the configured ones,
 * then those added by allowUrlAction, and a later match overrides an earlier one.
 * reloadRestrictions reparses the settings and marks the configured rules as stale; the next URL
 * check builds them again.
 */
#include "vauthorized.h"
#include "vconfigcore_debug_p.h"
#include "vsharedconfig.h"

#include <QDir>
#include <QMutex>

namespace {
struct UrlRule
{
    QString action;
    QString baseProtocol;
    QString baseHost;
    QString basePath;
    QString destProtocol;
    QString destHost;
    QString destPath;
    bool permission = true;
    // Granted for one pair of URLs: every field compares exactly, empty ones included.
    bool exact = false;
};

// Only a whole first component counts: "$HOME/x" and "~/x" are expanded, "$HOMEWORK" and
// "~other/x" stay as they are.
QString expandHome(const QString &path)
{
    if (path.startsWith(u"$HOME") && (path.size() == 5 || path.at(5) == u'/')) {
        return QDir::homePath() + path.mid(5);
    }
    if (path.startsWith(u'~') && (path.size() == 1 || path.at(1) == u'/')) {
        return QDir::homePath() + path.mid(1);
    }
    return path;
}

bool protocolMatches(const QString &pattern, const QUrl &url, const QString &protocolClass)
{
    if (pattern.isEmpty()) {
        return true;
    }
    // A class such as ":local" is compared with the class the caller passed in, not with the
    // scheme.
    if (pattern.startsWith(u':')) {
        return pattern == protocolClass;
    }
    // "http*" covers http and https; "*" alone leaves an empty prefix, which fits any scheme.
    if (pattern.endsWith(u'*')) {
        return url.scheme().startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    }
    return url.scheme().compare(pattern, Qt::CaseInsensitive) == 0;
}

bool hostMatches(const QString &pattern, const QUrl &url)
{
    if (pattern.isEmpty()) {
        return true;
    }
    const QString host = url.host(QUrl::FullyDecoded);
    if (pattern.startsWith(u"*.")) {
        const QString domain = pattern.mid(2);
        // The dot is part of the suffix: "*.lan" matches "lan" and "pc.lan", but not "wlan".
        return host.compare(domain, Qt::CaseInsensitive) == 0 || host.endsWith(u'.' + domain, Qt::CaseInsensitive);
    }
    return host.compare(pattern, Qt::CaseInsensitive) == 0;
}

bool pathMatches(const QString &pattern, const QUrl &url)
{
    if (pattern.isEmpty()) {
        return true;
    }
    const QString expanded = expandHome(pattern);
    const QString path = url.path(QUrl::FullyDecoded);
    if (expanded.endsWith(u'*')) {
        return path.startsWith(expanded.chopped(1));
    }
    return path == expanded;
}

// These fields come from real URLs, not from patterns, so a trailing '*' or a leading '~' in a
// path is taken literally.
bool exactMatches(const UrlRule &rule, const QUrl &baseUrl, const QUrl &destUrl)
{
    return baseUrl.scheme().compare(rule.baseProtocol, Qt::CaseInsensitive) == 0
        && baseUrl.host(QUrl::FullyDecoded).compare(rule.baseHost, Qt::CaseInsensitive) == 0 && baseUrl.path(QUrl::FullyDecoded) == rule.basePath
        && destUrl.scheme().compare(rule.destProtocol, Qt::CaseInsensitive) == 0
        && destUrl.host(QUrl::FullyDecoded).compare(rule.destHost, Qt::CaseInsensitive) == 0 && destUrl.path(QUrl::FullyDecoded) == rule.destPath;
}

bool ruleMatches(const UrlRule &rule, const QUrl &baseUrl, const QUrl &destUrl, const QString &baseClass, const QString &destClass)
{
    if (rule.exact) {
        return exactMatches(rule, baseUrl, destUrl);
    }
    if (!protocolMatches(rule.baseProtocol, baseUrl, baseClass) || !hostMatches(rule.baseHost, baseUrl) || !pathMatches(rule.basePath, baseUrl)) {
        return false;
    }
    // "=" has to be handled here, since the matchers see only one URL at a time.
    const bool protocolOk = rule.destProtocol == u"=" ? destUrl.scheme().compare(baseUrl.scheme(), Qt::CaseInsensitive) == 0
                                                      : protocolMatches(rule.destProtocol, destUrl, destClass);
    const bool hostOk = rule.destHost == u"=" ? destUrl.host().compare(baseUrl.host(), Qt::CaseInsensitive) == 0 : hostMatches(rule.destHost, destUrl);
    const bool pathOk = rule.destPath == u"=" ? destUrl.path() == baseUrl.path() : pathMatches(rule.destPath, destUrl);
    return protocolOk && hostOk && pathOk;
}

struct Restrictions
{
    QMutex mutex;
    VSharedConfig::Ptr config;
    bool rulesLoaded = false;
    QList<UrlRule> configuredRules;
    QList<UrlRule> allowedRules;

    // Opens the settings on first use. The caller must hold the mutex, here and in loadRules.
    VConfigGroup group(const char *name)
    {
        if (!config) {
            config = VSharedConfig::openConfig(QStringLiteral("vexaglobals"), VConfig::CascadeConfig);
        }
        return config->group(QAnyStringView(name));
    }

    void loadRules()
    {
        if (rulesLoaded) {
            return;
        }
        rulesLoaded = true;
        configuredRules.clear();
        const VConfigGroup restrictions = group("URL Restrictions");
        const int count = restrictions.readEntry("rule_count", 0);
        // Rules are numbered from 1, so a count of 2 reads rule_1 and rule_2. A missing key yields
        // an empty list and is skipped with a warning, like a malformed one.
        for (int i = 1; i <= count; ++i) {
            const QString key = QStringLiteral("rule_%1").arg(i);
            const QStringList fields = restrictions.readEntry(key, QStringList());
            if (fields.size() != 8) {
                qCWarning(VCONFIG_CORE) << "URL restriction" << key << "does not have 8 fields, ignored";
                continue;
            }
            // Any other word, or an empty field, makes the rule a refusal:
            // "redirect,http,,,file,,,false" forbids redirects from http to file URLs.
            const QString enabled = fields.at(7).trimmed().toLower();
            UrlRule rule { fields.at(0).trimmed(), fields.at(1).trimmed(), fields.at(2).trimmed(), fields.at(3).trimmed(), fields.at(4).trimmed(),
                fields.at(5).trimmed(), fields.at(6).trimmed(), enabled == u"true" || enabled == u"1" || enabled == u"yes" || enabled == u"on" };
            configuredRules.append(rule);
        }
    }
};

// Null once it has been destroyed at program exit, hence the checks in the functions below.
Q_GLOBAL_STATIC(Restrictions, restrictions)

// Pages from the network must not make an application open, list or be sent to local files.
const UrlRule builtInRules[] = {
    { QStringLiteral("open"), QStringLiteral(":internet"), {}, {}, QStringLiteral(":local"), {}, {}, false },
    { QStringLiteral("list"), QStringLiteral(":internet"), {}, {}, QStringLiteral(":local"), {}, {}, false },
    { QStringLiteral("redirect"), QStringLiteral(":internet"), {}, {}, QStringLiteral(":local"), {}, {}, false },
};
} // namespace

namespace VAuthorized {
bool authorize(const QString &action)
{
    if (action.isEmpty()) {
        return true;
    }
    Restrictions *r = restrictions();
    if (!r) {
        return true;
    }
    QMutexLocker locker(&r->mutex);
    return r->group("Action Restrictions").readEntry(action, true);
}

bool authorize(GenericRestriction action)
{
    switch (action) {
    case ShellAccess:
        return authorize(QStringLiteral("shell_access"));
    case RunDesktopFiles:
        return authorize(QStringLiteral("run_desktop_files"));
    }
    return true;
}

bool authorizeAction(const QString &action)
{
    // Tested before the prefix is added, because "action/" would no longer be empty.
    if (action.isEmpty()) {
        return true;
    }
    return authorize(QStringLiteral("action/") + action);
}
} // namespace VAuthorized

namespace VAuthorizedInternal {
bool authorizeUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl, const QString &baseClass, const QString &destClass)
{
    Restrictions *r = restrictions();
    if (!r) {
        return true;
    }
    QMutexLocker locker(&r->mutex);
    r->loadRules();
    bool allowed = true;
    const auto apply = [&](const UrlRule &rule) {
        // The action must be equal, case included; an empty action field in a rule is no wildcard.
        if (rule.action == action && ruleMatches(rule, baseUrl, destUrl, baseClass, destClass)) {
            // Overwritten by each match: for a redirect from ":internet" to ":local" the built-in
            // rule sets false, and a matching grant later sets true again.
            allowed = rule.permission;
        }
    };
    for (const UrlRule &rule : builtInRules) {
        apply(rule);
    }
    for (const UrlRule &rule : std::as_const(r->configuredRules)) {
        apply(rule);
    }
    for (const UrlRule &rule : std::as_const(r->allowedRules)) {
        apply(rule);
    }
    return allowed;
}

void allowUrlAction(const QString &action, const QUrl &baseUrl, const QUrl &destUrl)
{
    Restrictions *r = restrictions();
    if (!r) {
        return;
    }
    QMutexLocker locker(&r->mutex);
    // Kept apart from configuredRules, which loadRules clears, so grants survive a reload.
    r->allowedRules.append(UrlRule { action, baseUrl.scheme(), baseUrl.host(QUrl::FullyDecoded), baseUrl.path(QUrl::FullyDecoded), destUrl.scheme(),
        destUrl.host(QUrl::FullyDecoded), destUrl.path(QUrl::FullyDecoded), true, true });
}

void reloadRestrictions()
{
    Restrictions *r = restrictions();
    if (!r) {
        return;
    }
    QMutexLocker locker(&r->mutex);
    // If nothing was opened yet, the first use will read the current files anyway.
    if (r->config) {
        r->config->reparseConfiguration();
    }
    r->rulesLoaded = false;
}
} // namespace VAuthorizedInternal
