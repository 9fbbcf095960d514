/*
 * Decides whether the embedded web engine may start, from the program's settings, the effective
 * user, two kernel switches and the engine's helper program. Hosts a page in a stack of up to
 * three widgets: a loading label, a note page and an engine view made only when first needed.
 * Navigate checks the blocker, creates the view, shows the loading label and starts a watchdog. A
 * finished load swaps the label for the view. A doubted certificate or a failed load refuses with
 * a note. A renderer crash, a timeout or a blocker falls back to the desktop browser and keeps the
 * engine off for the rest of the panel's life.
 */
#include "common/webview.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "common/desktop.h"
#include "common/settings.h"
#include "common/trust.h"

namespace zerda {

namespace {

// A kernel switch that reads 0 forbids namespaces for ordinary users; a missing one doesn't.
bool kernelAllows(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    // The trailing newline is trimmed, so a file holding "0\n" reads as 0.
    return f.readAll().trimmed() != "0";
}

bool engineHelperFound() {
    // When the environment variable names a helper, only that path is checked and the usual
    // folders are not searched.
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).isExecutable();
    // Otherwise the helper counts as found in Qt's library-executables folder or in the program's
    // own folder.
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                  QCoreApplication::applicationDirPath()})
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("QtWebEngineProcess"))).isExecutable())
            return true;
    return false;
}

}  // namespace

BrowserEnvironment currentBrowserEnvironment() {
    BrowserEnvironment e;
    e.enabled = Settings::number(Setting::EmbeddedBrowser) != 0;
    e.sandbox = Settings::number(Setting::WebSandbox) != 0;
    // The effective user id is checked, so a program run with raised privileges counts as root
    // too.
    e.runningAsRoot = geteuid() == 0;
    // Both switches must allow; either one reading 0 marks namespaces as unavailable.
    e.userNamespaces = kernelAllows(QStringLiteral("/proc/sys/user/max_user_namespaces")) &&
                       kernelAllows(QStringLiteral("/proc/sys/kernel/unprivileged_userns_clone"));
    e.helperFound = engineHelperFound();
    return e;
}

// The checks run in order and the first one that applies gives the reason: a disabled setting
// outranks a missing helper, which outranks the sandbox checks; the root and namespace checks
// apply only while the sandbox is on.
QString embeddedBrowserBlocker(const BrowserEnvironment& e) {
    if (!e.enabled)
        return QStringLiteral("Program içindeki tarayıcı ayarlardan kapatılmış.");
    if (!e.helperFound)
        return QStringLiteral(
            "Program içindeki tarayıcının bileşenleri bu bilgisayarda kurulu "
            "değil.");
    if (e.sandbox && e.runningAsRoot)
        return QStringLiteral(
            "Program yönetici (root) hesabıyla çalıştığı için program içindeki "
            "tarayıcı güvenli kipte başlatılamıyor.");
    if (e.sandbox && !e.userNamespaces)
        return QStringLiteral(
            "Bu bilgisayarın ayarları program içindeki tarayıcının güvenli "
            "kipine izin vermiyor.");
    return {};
}

// The loading label is added first, so it is the widget shown at start; no view is made here, so
// constructing a panel never starts the engine.
WebPanel::WebPanel(QWidget* parent)
    : QStackedWidget(parent),
      m_notePage(new QWidget(this)),
      m_note(new QLabel(m_notePage)),
      m_loading(new QLabel(this)),
      m_watchdog(new QTimer(this)) {
    m_loading->setObjectName(QStringLiteral("yukleniyor"));
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setStyleSheet(
        QStringLiteral("QLabel { color: #3E4C59; font-size: 18px; background: #F5F8FB; }"));
    addWidget(m_loading);
    auto* layout = new QVBoxLayout(m_notePage);
    m_note->setObjectName(QStringLiteral("not"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_note);
    auto* again = new QPushButton(QStringLiteral("Tarayıcıda Aç"), m_notePage);
    again->setObjectName(QStringLiteral("tarayicidaac"));
    // The button opens whatever m_url holds when it is clicked.
    connect(again, &QPushButton::clicked, this, [this] { openWithDesktop(m_url); });
    layout->addWidget(again, 0, Qt::AlignLeft);
    layout->addStretch(1);
    addWidget(m_notePage);
    // Single-shot: Navigate starts it, and loadStarted, refuse and fallBack stop it; if it fires,
    // the engine is treated as dead and the panel falls back.
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(kBaslamaSuresiMs);
    connect(m_watchdog, &QTimer::timeout, this,
            [this] { fallBack(QStringLiteral("Program içindeki tarayıcı yanıt vermiyor.")); });
}

void WebPanel::showLoading(const QString& text) {
    m_loading->setText(text);
    setCurrentWidget(m_loading);
}

QString WebPanel::loadingText() const {
    // Empty whenever the loading label isn't showing; Navigate relies on this to keep a caller's
    // own loading text instead of overwriting it.
    return currentWidget() == static_cast<QWidget*>(m_loading) ? m_loading->text() : QString();
}

bool WebPanel::embedded() const {
    return m_view && currentWidget() == static_cast<QWidget*>(m_view);
}

QString WebPanel::note() const {
    return m_note->text();
}

void WebPanel::Navigate(const QUrl& url) {
    m_url = url;
    // The environment is checked only while no view exists and no failure is recorded; once
    // m_failure is set, every later call goes straight to fallBack.
    if (!m_view && m_failure.isEmpty())
        m_failure = embeddedBrowserBlocker(currentBrowserEnvironment());
    if (!m_failure.isEmpty()) {
        fallBack(m_failure);
        return;
    }
    if (!m_view)
        showEmbedded();
    if (loadingText().isEmpty())
        showLoading(QStringLiteral("Sayfa açılıyor…"));
    // The watchdog restarts on each navigation, giving every page kBaslamaSuresiMs to begin
    // loading.
    m_watchdog->start();
    m_view->setUrl(m_url);
}

void WebPanel::showEmbedded() {
    // Read by the engine when it starts, which is when the first view is made.
    if (Settings::number(Setting::WebSandbox) == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The view is added to the stack but not made current; loadFinished switches to it only while
    // the loading label is showing.
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("tarayici"));
    addWidget(m_view);
    connect(m_view, &QWebEngineView::loadStarted, m_watchdog, &QTimer::stop);
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A load that finishes while the view or the note page is already current leaves the
        // visible widget alone, but loadFinished is still emitted.
        if (currentWidget() == static_cast<QWidget*>(m_loading)) {
            if (ok)
                setCurrentWidget(m_view);
            else
                refuse(QStringLiteral("Sayfa açılamadı."));
        }
        Q_EMIT loadFinished(ok);
    });
    // The engine keeps a store of certificates of its own; a certificate it doubts is taken when
    // it verifies against what the rest of the program trusts, and refused otherwise.
    connect(m_view->page(), &QWebEnginePage::certificateError, this,
            [this](const QWebEngineCertificateError& doubted) {
                // A non-const copy is needed to call acceptCertificate or rejectCertificate.
                QWebEngineCertificateError error = doubted;
                // Only overridable errors can be accepted; the chain and the page URL's host go to
                // trustedByProgram.
                if (error.isOverridable() &&
                    trustedByProgram(error.certificateChain(), error.url().host())) {
                    error.acceptCertificate();
                    return;
                }
                // Rejecting only refuses this page: the engine stays in use for later navigations,
                // unlike fallBack.
                error.rejectCertificate();
                refuse(
                    QStringLiteral("Sayfanın sertifikası doğrulanamadı: bağlantı güvenli değil, "
                                   "sayfa açılmadı."));
            });
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // A normal exit is ignored; a crash or a killed renderer falls back.
                if (status != QWebEnginePage::NormalTerminationStatus)
                    fallBack(
                        QStringLiteral("Program içindeki tarayıcı beklenmedik biçimde "
                                       "kapandı."));
            });
}

// Unlike fallBack, this keeps the view and m_failure, so the next Navigate tries the engine again.
void WebPanel::refuse(const QString& reason) {
    m_watchdog->stop();
    m_note->setText(reason + QStringLiteral("\n\n") + m_url.toDisplayString());
    setCurrentWidget(m_notePage);
}

void WebPanel::fallBack(const QString& reason) {
    // The page won't be tried in the engine again: a failed engine stays failed.
    m_failure = reason;
    m_watchdog->stop();
    // The view's connections to this panel are cut before deleteLater, so a late loadFinished or
    // renderer exit from the dying view can't reach the panel.
    if (m_view) {
        m_view->page()->disconnect(this);
        m_view->disconnect(this);
        m_view->deleteLater();
        m_view = nullptr;
    }
    // The desktop browser is asked to open the page on every fallback, including the repeated ones
    // that later Navigate calls cause.
    const bool opened = openWithDesktop(m_url);
    m_note->setText(
        reason + QStringLiteral("\n\n") +
        (opened ? QStringLiteral("Sayfa bilgisayarınızın tarayıcısında açıldı. İşiniz bitince bu "
                                 "pencereyi kapatabilirsiniz.")
                : QStringLiteral("Sayfa tarayıcıda da açılamadı. Aşağıdaki adresi tarayıcınıza "
                                 "yazınız.")) +
        QStringLiteral("\n\n") + m_url.toDisplayString());
    setCurrentWidget(m_notePage);
    Q_EMIT fellBack(reason);
}

}  // namespace zerda
