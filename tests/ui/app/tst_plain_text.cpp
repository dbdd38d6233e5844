// Text from outside Quillmar's own source (the cluster's objects, kubectl's output and errors,
// config.yaml) in every place that shows it, as a table of strings that markup would change:
// each place shows its string exactly as written, and an image named in one is never fetched.
// A local server keeps every request it gets and the engine's network access logs every URL it
// is asked for; after the places were shown, a rich text of the test's own fetches an image
// through the same engine, so a fetch of theirs would have been seen by then.
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "task_runner.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>

#include <memory>

using quillmar::test::findItem;
using quillmar::test::findItems;
using quillmar::test::openedDialog;
using quillmar::test::runTask;

namespace {

// Every URL asked of the engine's network access, from whichever thread asks.
class RequestLog {
public:
    void add(const QUrl &url) {
        const QMutexLocker lock(&m_mutex);
        m_urls.append(url.toString());
    }
    [[nodiscard]] QStringList urls() const {
        const QMutexLocker lock(&m_mutex);
        return m_urls;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_urls;
};

class LoggedNetworkAccess : public QNetworkAccessManager {
public:
    LoggedNetworkAccess(RequestLog *log, QObject *parent)
        : QNetworkAccessManager(parent), m_log(log) {}

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override {
        m_log->add(request.url());
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    RequestLog *m_log;
};

class LoggedNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit LoggedNetworkAccessFactory(RequestLog *log) : m_log(log) {}
    QNetworkAccessManager *create(QObject *parent) override {
        return new LoggedNetworkAccess(m_log, parent);
    }

private:
    RequestLog *m_log;
};

// The local server that an image or link in the strings points at, and the log of what the
// engine asked for. "/control-N.png" answers a 64×64 image, anything else 404. Outlives the
// engine it is attached to (declare it before the harness).
class FetchProbe : public QObject {
public:
    FetchProbe() : m_factory(&m_log) {
        connect(&m_server, &QTcpServer::newConnection, this, &FetchProbe::accept);
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] bool listening() const { return m_listening; }
    void attach(QQmlEngine *engine) { engine->setNetworkAccessManagerFactory(&m_factory); }
    [[nodiscard]] QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }

    // Empty when nothing but the probe's own control images was asked for or requested; else
    // what was. The control is a rich text under `host` that names a new image; once it has
    // the image, anything asked for earlier has been asked for too.
    [[nodiscard]] QString unexpectedFetches(QQuickItem *host) {
        const QString control = QStringLiteral("control-%1.png").arg(++m_controls);
        QQmlComponent component(qmlEngine(host));
        component.setData("import QtQuick\nText { textFormat: Text.RichText }", QUrl());
        std::unique_ptr<QObject> text(component.create());
        auto *item = qobject_cast<QQuickItem *>(text.get());
        if (!item)
            return QStringLiteral("control: ") + component.errorString();
        item->setParentItem(host);
        item->setProperty("text", QStringLiteral("<img src=\"%1\">").arg(url(control)));
        if (!QTest::qWaitFor([&] { return item->implicitHeight() >= 64; }, 10000))
            return QStringLiteral("the control image never arrived: a fetch would not be seen");
        QStringList unexpected;
        for (const QString &asked : m_log.urls()) {
            if (!asked.contains(QStringLiteral("/control-")))
                unexpected.append(QStringLiteral("asked for ") + asked);
        }
        for (const QString &path : std::as_const(m_paths)) {
            if (!path.startsWith(QStringLiteral("/control-")))
                unexpected.append(QStringLiteral("server got ") + path);
        }
        if (!m_log.urls().contains(url(control)))
            unexpected.append(QStringLiteral("the engine's network access is not the logged one"));
        return unexpected.join(QStringLiteral("; "));
    }

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
                request->append(socket->readAll());
                if (request->contains("\r\n\r\n"))
                    answer(socket, *request);
            });
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &request) {
        const QString path =
            QString::fromUtf8(request.left(request.indexOf("\r\n")).split(' ').value(1));
        m_paths.append(path);
        QByteArray body;
        QByteArray status = "404 Not Found";
        if (path.startsWith(QStringLiteral("/control-"))) {
            QImage image(64, 64, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            status = "200 OK";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    RequestLog m_log;
    LoggedNetworkAccessFactory m_factory;
    QTcpServer m_server;
    bool m_listening = false;
    QStringList m_paths;
    int m_controls = 0;
};

struct Outside {
    QString tag;
    QString text;
};

// One kind of markup each; `place` names the image and the link, so a fetch says where from.
QList<Outside> outsideTexts(const FetchProbe &probe, const QString &place) {
    return {
        {QStringLiteral("bold"), QStringLiteral("Back-off <b>restarting</b> failed container")},
        {QStringLiteral("image"),
         QStringLiteral("Pulled <img src=\"%1\"> image").arg(probe.url(place + ".png"))},
        {QStringLiteral("link"), QStringLiteral("See <a href=\"%1\">the runbook</a> first")
                                     .arg(probe.url(place + "-link"))},
        {QStringLiteral("entities"), QStringLiteral("&lt;none&gt; &amp; &quot;quoted&quot;")},
        {QStringLiteral("lone <"), QStringLiteral("limit <5 and x<y")},
    };
}

// Empty when `item` holds `needle` in its text and shows that text as written; else why not.
// A text edit's document holds what it shows. A text item has no such view: markup drawn as
// markup (tags gone, entities read, an image in place) is laid out to another width than the
// same characters as plain text in the same font.
QString shownAsWritten(QQuickItem *item, const QString &needle) {
    if (!item)
        return QStringLiteral("no item");
    const QString text = item->property("text").toString();
    if (!text.contains(needle))
        return QStringLiteral("\"%1\" does not hold \"%2\"").arg(text, needle);
    if (auto *document = item->property("textDocument").value<QQuickTextDocument *>()) {
        const QString shown = document->textDocument()->toPlainText();
        return shown == text ? QString()
                             : QStringLiteral("shows \"%1\" for \"%2\"").arg(shown, text);
    }
    QQmlComponent component(qmlEngine(item));
    component.setData("import QtQuick\nText { textFormat: Text.PlainText }", QUrl());
    std::unique_ptr<QObject> plain(component.create());
    if (!plain)
        return QStringLiteral("reference: ") + component.errorString();
    // What else decides the implicit width: a wrapping text's is that of its one long line.
    for (const char *property : {"font", "wrapMode", "elide", "maximumLineCount", "text"})
        plain->setProperty(property, item->property(property));
    const auto width = [](const QObject *o) {
        return o->property("implicitWidth").toReal() - o->property("leftPadding").toReal() -
               o->property("rightPadding").toReal();
    };
    if (qAbs(width(item) - width(plain.get())) < 0.5)
        return {};
    return QStringLiteral("\"%1\" is laid out %2 wide; as written it is %3")
        .arg(text)
        .arg(width(item))
        .arg(width(plain.get()));
}

// Fails the test unless `item` holds `needle` and shows its text as written; `tag` names the case.
#define VERIFY_SHOWN(item, needle, tag)                                                            \
    do {                                                                                           \
        const QString why = shownAsWritten(item, needle);                                          \
        QVERIFY2(why.isEmpty(), qPrintable(QString(tag) + QStringLiteral(": ") + why));            \
    } while (false)

// The visible item of that objectName whose text holds `needle`.
QQuickItem *holding(const AppHarness &app, const QString &objectName, const QString &needle) {
    for (QQuickItem *item : app.items(objectName)) {
        if (item->isVisible() && item->property("text").toString().contains(needle))
            return item;
    }
    return nullptr;
}

QQuickItem *contentOf(QObject *popup) {
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray listJson(const QJsonArray &items) {
    return json(
        {{QStringLiteral("kind"), QStringLiteral("List")}, {QStringLiteral("items"), items}});
}

// A pod as kubectl lists it: `containers` named, each waiting for its reason.
QJsonObject pod(const QString &name, const QString &phase,
                const QList<std::pair<QString, QString>> &containers = {}) {
    QJsonArray statuses;
    for (const auto &[container, reason] : containers)
        statuses.append(
            QJsonObject{{QStringLiteral("name"), container},
                        {QStringLiteral("ready"), false},
                        {QStringLiteral("restartCount"), 0},
                        {QStringLiteral("state"),
                         QJsonObject{{QStringLiteral("waiting"),
                                      QJsonObject{{QStringLiteral("reason"), reason}}}}}});
    return {
        {QStringLiteral("metadata"),
         QJsonObject{
             {QStringLiteral("name"), name},
             {QStringLiteral("namespace"), QStringLiteral("default")},
             {QStringLiteral("creationTimestamp"), QStringLiteral("2026-03-10T11:00:00Z")}}},
        {QStringLiteral("spec"), QJsonObject{{QStringLiteral("containers"), QJsonArray()}}},
        {QStringLiteral("status"), QJsonObject{{QStringLiteral("phase"), phase},
                                               {QStringLiteral("containerStatuses"), statuses}}}};
}

QByteArray yamlQuoted(const QString &text) {
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

void startHome(FakeKubectl &kubectl, const QJsonArray &pods) {
    kubectl.respond({QStringLiteral("namespaces")}, namespacesJson({QStringLiteral("default")}));
    kubectl.respond({QStringLiteral("pods")}, listJson(pods));
}

} // namespace

class TstPlainText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Our label, tooltip, menu item and combo box rows, against the style's label as it was:
    // the comparison itself tells markup drawn as markup from the string as written.
    void componentsShowTextAsWritten() {
        FetchProbe probe;
        QVERIFY(probe.listening());
        FakeKubectl kubectl;
        kubectl.hideFromPath();
        AppHarness app(clusterYaml({}));
        QTRY_COMPARE(app.page(), QStringLiteral("setup"));
        probe.attach(qmlEngine(app.window()));
        QQuickItem *host = app.window()->contentItem();

        QQmlComponent component(qmlEngine(app.window()));
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import Quillmar

Item {
    property alias label: label
    property alias styleLabel: styleLabel
    property alias tip: tip
    property alias box: box
    property alias menu: menu
    property string text
    property string styleText
    width: 400
    height: 300

    AppLabel { id: label; text: parent.text }
    Label { id: styleLabel; text: parent.styleText }
    AppToolTip { id: tip; text: parent.text }
    AppComboBox { id: box; objectName: "box"; model: [parent.text, "other"] }
    Menu { id: menu; AppMenuItem { objectName: "menuItem"; checkable: true; text: menu.parent.text } }
}
)",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        qobject_cast<QQuickItem *>(root.get())->setParentItem(host);
        const auto part = [&](const char *name) { return root->property(name).value<QObject *>(); };

        for (const Outside &outside : outsideTexts(probe, QStringLiteral("components"))) {
            root->setProperty("text", outside.text);
            VERIFY_SHOWN(qobject_cast<QQuickItem *>(part("label")), outside.text, outside.tag);

            QObject *tip = part("tip");
            QMetaObject::invokeMethod(tip, "open");
            QTRY_VERIFY(tip->property("opened").toBool());
            VERIFY_SHOWN(contentOf(tip), outside.text, outside.tag);
            QMetaObject::invokeMethod(tip, "close");
            QTRY_VERIFY(!tip->property("visible").toBool());

            QObject *box = part("box");
            QMetaObject::invokeMethod(box->property("popup").value<QObject *>(), "open");
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = findItem(host, QStringLiteral("boxRow0"))));
            VERIFY_SHOWN(contentOf(row), outside.text, outside.tag);
            QMetaObject::invokeMethod(box->property("popup").value<QObject *>(), "close");

            QObject *menu = part("menu");
            QMetaObject::invokeMethod(menu, "open");
            QTRY_VERIFY(menu->property("opened").toBool());
            VERIFY_SHOWN(contentOf(findItem(host, QStringLiteral("menuItem"))), outside.text,
                         outside.tag);
            QMetaObject::invokeMethod(menu, "close");
            QTRY_VERIFY(!menu->property("visible").toBool());
        }

        // The style's own label reads the bold, the image and the link as markup, and the
        // comparison sees it; the probe sees its fetch, and none of ours.
        auto *styleLabel = qobject_cast<QQuickItem *>(part("styleLabel"));
        const QList<Outside> styled = outsideTexts(probe, QStringLiteral("style"));
        // The image last: a text replaced before its image was asked for never asks.
        for (const Outside &outside : {styled[0], styled[2], styled[1]}) {
            root->setProperty("styleText", outside.text);
            QVERIFY2(!shownAsWritten(styleLabel, outside.text).isEmpty(), qPrintable(outside.tag));
        }
        const QString fetched = probe.unexpectedFetches(host);
        QVERIFY2(
            fetched.contains(QStringLiteral("asked for ") + probe.url(QStringLiteral("style.png"))),
            qPrintable(fetched));
        QVERIFY2(!fetched.contains(QStringLiteral("components")), qPrintable(fetched));
    }

    // The pod list's status badges, a pod's facts, its events (or why they could not be read),
    // its containers' states, names and their tooltips, the container choice, and the names in
    // the workload's pod picker.
    void podsEventsAndContainers() {
        FetchProbe probe;
        QVERIFY(probe.listening());
        const QList<Outside> phases = outsideTexts(probe, QStringLiteral("phase"));
        const QList<Outside> reasons = outsideTexts(probe, QStringLiteral("reason"));
        const QList<Outside> messages = outsideTexts(probe, QStringLiteral("message"));
        const QList<Outside> names = outsideTexts(probe, QStringLiteral("container"));
        const QList<Outside> errors = outsideTexts(probe, QStringLiteral("events-error"));

        FakeKubectl kubectl;
        QJsonArray pods;
        QJsonArray events;
        QList<std::pair<QString, QString>> containers;
        for (int i = 0; i < phases.size(); ++i) {
            const QString name = QStringLiteral("web-%1").arg(i);
            pods.append(pod(name, phases[i].text));
            kubectl.respond({QStringLiteral("events"), "involvedObject.name=" + name}, {},
                            errors[i].text.toUtf8() + '\n', 1);
            // Too long for the name column: its tooltip gives it whole.
            containers.append({names[i].text + QStringLiteral(" (sidecar)"), reasons[i].text});
            events.append(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("Warning")},
                {QStringLiteral("reason"), reasons[i].text},
                {QStringLiteral("message"), messages[i].text},
                {QStringLiteral("count"), 1},
                {QStringLiteral("lastTimestamp"), QStringLiteral("2026-03-10T11:59:00Z")}});
        }
        pods.append(pod(QStringLiteral("multi"), QStringLiteral("Pending"), containers));
        kubectl.respond({QStringLiteral("events"), QStringLiteral("involvedObject.name=multi")},
                        listJson(events));
        startHome(kubectl, pods);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        probe.attach(qmlEngine(app.window()));
        QVERIFY(app.settle());
        // Room for every row and event.
        app.window()->showNormal();
        app.window()->resize(1400, 1000);
        QTRY_COMPARE(app.window()->contentItem()->height(), 1000.0);
        QObject *home = app.homeState();

        for (int i = 0; i < phases.size(); ++i) {
            const QString upper = phases[i].text.toUpper();
            VERIFY_SHOWN(holding(app, QStringLiteral("statusBadgeText"), upper), upper,
                         phases[i].tag);
        }

        QMetaObject::invokeMethod(home, "selectPod", Q_ARG(int, int(phases.size())));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventRow0")));
        // Every event row made at once.
        QVERIFY(app.item(QStringLiteral("eventsSection"))->setProperty("maximumListHeight", 2000));
        QTRY_VERIFY(app.visibleItem(QStringLiteral("eventRow4")));
        for (int i = 0; i < reasons.size(); ++i) {
            VERIFY_SHOWN(holding(app, QStringLiteral("eventReason"), reasons[i].text),
                         reasons[i].text, reasons[i].tag);
            VERIFY_SHOWN(holding(app, QStringLiteral("eventMessage"), messages[i].text),
                         messages[i].text, messages[i].tag);
        }
        for (int i = 0; i < names.size(); ++i) {
            const QString row = QStringLiteral("container%1").arg(i);
            QQuickItem *name = app.visibleItem(row + QStringLiteral("Name"));
            VERIFY_SHOWN(name, names[i].text, names[i].tag);
            VERIFY_SHOWN(app.visibleItem(row + QStringLiteral("State")),
                         QStringLiteral("Waiting: ") + reasons[i].text, reasons[i].tag);
            QVERIFY(name->property("truncated").toBool());
            app.hover(name);
            QObject *tip = app.object(row + QStringLiteral("NameToolTip"));
            QTRY_VERIFY(tip && tip->property("opened").toBool());
            VERIFY_SHOWN(contentOf(tip), names[i].text, names[i].tag);
            app.hoverAway();
            QTRY_VERIFY(!tip->property("visible").toBool());
        }
        QObject *choice = app.object(QStringLiteral("containerSelector"));
        QMetaObject::invokeMethod(choice->property("popup").value<QObject *>(), "open");
        for (int i = 0; i < names.size(); ++i) {
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = app.visibleItem(QStringLiteral("containerSelectorRow%1").arg(i))));
            VERIFY_SHOWN(contentOf(row), names[i].text, names[i].tag);
        }
        QMetaObject::invokeMethod(choice->property("popup").value<QObject *>(), "close");

        // The picker names the pods it is given; here the strings stand for pod names.
        QStringList pickNames;
        for (const Outside &name : names)
            pickNames.append(name.text);
        QVariant opened;
        QMetaObject::invokeMethod(app.object(QStringLiteral("detailsPanel")), "choosePods",
                                  Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, pickNames),
                                  Q_ARG(QVariant, names[0].text));
        QPointer<QObject> picker = opened.value<QObject *>();
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("opened").toBool());
        VERIFY_SHOWN(findItem(picker, QStringLiteral("podPickerSummary")), names[0].text,
                     names[0].tag);
        for (const Outside &name : names)
            VERIFY_SHOWN(contentOf(findItem(picker, "pickPod_" + name.text)), name.text, name.tag);
        QMetaObject::invokeMethod(picker, "close");
        QTRY_VERIFY(!picker); // gone once closed

        for (int i = 0; i < errors.size(); ++i) {
            QMetaObject::invokeMethod(home, "selectPod", Q_ARG(int, i));
            const QString error = QStringLiteral("eventsError");
            QTRY_VERIFY(holding(app, error, errors[i].text));
            VERIFY_SHOWN(holding(app, error, errors[i].text), errors[i].text, errors[i].tag);
            VERIFY_SHOWN(app.visibleItem(QStringLiteral("factStatusValue")), phases[i].text,
                         phases[i].tag);
        }
        app.screenshot(QStringLiteral("plain-text-events"));
        const QString fetched = probe.unexpectedFetches(app.window()->contentItem());
        QVERIFY2(fetched.isEmpty(), qPrintable(fetched));
    }

    // What kubectl says back: a command's output and error in the result dialog, a failed
    // delete in the snack bar, a failed quiet reload in the banner and its tooltip, a failed
    // listing in the error state.
    void commandOutputAndErrors() {
        FetchProbe probe;
        QVERIFY(probe.listening());
        const QList<Outside> outputs = outsideTexts(probe, QStringLiteral("output"));
        const QList<Outside> stderrs = outsideTexts(probe, QStringLiteral("stderr"));
        const QList<Outside> deletes = outsideTexts(probe, QStringLiteral("delete"));
        const QList<Outside> reloads = outsideTexts(probe, QStringLiteral("reload"));
        const QList<Outside> listings = outsideTexts(probe, QStringLiteral("listing"));

        FakeKubectl kubectl;
        QJsonArray pods;
        for (int i = 0; i < outputs.size(); ++i) {
            const QString n = QString::number(i);
            kubectl.respond({"out-" + n}, outputs[i].text.toUtf8());
            kubectl.respond({"err-" + n}, {}, stderrs[i].text.toUtf8() + '\n', 1);
            kubectl.respond({QStringLiteral("delete"), "pod-" + n}, {},
                            deletes[i].text.toUtf8() + '\n', 1);
            pods.append(pod("pod-" + n, QStringLiteral("Running")));
        }
        startHome(kubectl, pods);
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        probe.attach(qmlEngine(app.window()));
        QVERIFY(app.settle());
        QObject *home = app.homeState();
        auto *flows = home->property("dialogFlows").value<QObject *>();
        QObject *dialogs = app.object(QStringLiteral("homeDialogs"));

        for (int i = 0; i < outputs.size(); ++i) {
            // The failure first: it also puts the body in its error state, which the success
            // after it takes away again.
            for (const auto &[word, outside] : {std::pair{QStringLiteral("err-"), stderrs[i]},
                                                std::pair{QStringLiteral("out-"), outputs[i]}}) {
                QMetaObject::invokeMethod(flows, "runCustomCommand",
                                          Q_ARG(QString, "get " + word + QString::number(i)));
                QObject *result = openedDialog(dialogs, QStringLiteral("commandResultDialog"));
                QVERIFY(result);
                VERIFY_SHOWN(findItem(result, QStringLiteral("resultText")), outside.text,
                             word + outside.tag);
                QMetaObject::invokeMethod(result, "close");
                QTRY_VERIFY(!dialogs->property("lastOpened").value<QObject *>());
            }

            QMetaObject::invokeMethod(home, "selectPod", Q_ARG(int, i));
            QVERIFY(app.settle());
            QMetaObject::invokeMethod(home->property("deletion").value<QObject *>(),
                                      "deleteSelectedPod");
            QTRY_VERIFY(app.item(QStringLiteral("snackBar"))->isVisible() &&
                        app.item(QStringLiteral("snackBarText"))
                            ->property("text")
                            .toString()
                            .contains(deletes[i].text));
            VERIFY_SHOWN(app.item(QStringLiteral("snackBarText")), deletes[i].text, deletes[i].tag);

            {
                // Long enough for two lines of the banner to cut it: the tooltip gives it whole.
                FakeKubectl failing;
                failing.respond({QStringLiteral("pods")}, {},
                                reloads[i].text.toUtf8() +
                                    " while the pods of namespace default were listed again "
                                    "in the background; the list keeps what it showed\n",
                                1);
                QVERIFY(runTask(app.provider()->reloadPodsQuietly()));
            }
            QQuickItem *banner = nullptr;
            QTRY_VERIFY((banner = app.visibleItem(QStringLiteral("quietErrorText"))));
            VERIFY_SHOWN(banner, reloads[i].text, reloads[i].tag);
            QTRY_VERIFY(banner->property("truncated").toBool());
            app.hover(banner);
            QObject *tip = app.object(QStringLiteral("quietErrorToolTip"));
            QTRY_VERIFY(tip->property("opened").toBool());
            VERIFY_SHOWN(contentOf(tip), reloads[i].text, reloads[i].tag);
            app.hoverAway();
            QTRY_VERIFY(!tip->property("visible").toBool());
        }
        app.screenshot(QStringLiteral("plain-text-banner"));

        for (const Outside &listing : listings) {
            FakeKubectl failing;
            failing.respond({QStringLiteral("namespaces")}, {}, listing.text.toUtf8() + '\n', 1);
            failing.respond({QStringLiteral("pods")}, {}, listing.text.toUtf8() + '\n', 1);
            QMetaObject::invokeMethod(home, "refresh");
            const QString error = QStringLiteral("bodyErrorText");
            QTRY_VERIFY(holding(app, error, listing.text));
            VERIFY_SHOWN(holding(app, error, listing.text), listing.text, listing.tag);
            QVERIFY(app.settle());
        }
        const QString fetched = probe.unexpectedFetches(app.window()->contentItem());
        QVERIFY2(fetched.isEmpty(), qPrintable(fetched));
    }

    // Names and paths from config.yaml: the cluster selector and its tooltip, the cluster
    // dialog's rows and the removal's confirmation.
    void clusterNamesFromTheConfig() {
        FetchProbe probe;
        QVERIFY(probe.listening());
        QList<Outside> names = outsideTexts(probe, QStringLiteral("cluster"));
        const QList<Outside> paths = outsideTexts(probe, QStringLiteral("path"));
        QByteArray yaml = "kube-configs:\n";
        for (int i = 0; i < names.size(); ++i) {
            // Long enough to be elided in the selector.
            names[i].text += QStringLiteral(" (production)");
            yaml += "  - name: " + yamlQuoted(names[i].text) +
                    "\n    path: " + yamlQuoted("/tmp/" + paths[i].text) + "\n";
        }
        FakeKubectl kubectl;
        startHome(kubectl, {});
        AppHarness app(yaml);
        QTRY_VERIFY(app.page() == QStringLiteral("home"));
        probe.attach(qmlEngine(app.window()));
        QVERIFY(app.settle());
        // Narrow: a name longer than a few letters is elided and given whole by the tooltip.
        app.window()->showNormal();
        app.window()->resize(520, 700);
        QTRY_COMPARE(app.window()->contentItem()->width(), 520.0);
        auto *flows = app.homeState()->property("dialogFlows").value<QObject *>();
        QObject *dialogs = app.object(QStringLiteral("homeDialogs"));

        for (int i = 0; i < names.size(); ++i) {
            QMetaObject::invokeMethod(flows, "selectCluster", Q_ARG(QString, names[i].text),
                                      Q_ARG(QString, "/tmp/" + paths[i].text));
            QVERIFY(app.settle());
            QQuickItem *text = app.visibleItem(QStringLiteral("clusterSelectorText"));
            QTRY_COMPARE(text->property("text").toString(), names[i].text);
            VERIFY_SHOWN(text, names[i].text, names[i].tag);
            QTRY_VERIFY(text->property("truncated").toBool());
            app.hover(app.visibleItem(QStringLiteral("clusterSelector")));
            QObject *tip = app.object(QStringLiteral("clusterSelectorToolTip"));
            QTRY_VERIFY(tip->property("opened").toBool());
            VERIFY_SHOWN(contentOf(tip), names[i].text + '\n', names[i].tag);
            app.hoverAway();
            QTRY_VERIFY(!tip->property("visible").toBool());
        }

        QMetaObject::invokeMethod(dialogs, "openClusterConfig");
        QObject *dialog = openedDialog(dialogs, QStringLiteral("clusterConfigDialog"));
        QVERIFY(dialog);
        const auto inDialog = [&](const QString &objectName, const QString &needle) {
            for (QQuickItem *item : findItems(dialog, objectName)) {
                if (item->property("text").toString().contains(needle))
                    return item;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        for (int i = 0; i < names.size(); ++i) {
            VERIFY_SHOWN(inDialog(QStringLiteral("clusterName"), names[i].text), names[i].text,
                         names[i].tag);
            VERIFY_SHOWN(inDialog(QStringLiteral("clusterPath"), paths[i].text), paths[i].text,
                         paths[i].tag);
        }
        app.screenshot(QStringLiteral("plain-text-clusters"));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialogs->property("lastOpened").value<QObject *>());

        for (int i = 0; i < names.size(); ++i) {
            QVariantMap config{{QStringLiteral("name"), names[i].text},
                               {QStringLiteral("path"), "/tmp/" + paths[i].text}};
            QMetaObject::invokeMethod(dialogs, "openDeleteConfirmation",
                                      Q_ARG(QVariant, QVariant(config)));
            QObject *confirm = openedDialog(dialogs, QStringLiteral("deleteClusterConfigDialog"));
            QVERIFY(confirm);
            VERIFY_SHOWN(findItem(confirm, QStringLiteral("configNameText")), names[i].text,
                         names[i].tag);
            VERIFY_SHOWN(findItem(confirm, QStringLiteral("configPathText")), paths[i].text,
                         paths[i].tag);
            QMetaObject::invokeMethod(confirm, "close");
            QTRY_VERIFY(!dialogs->property("lastOpened").value<QObject *>());
        }
        const QString fetched = probe.unexpectedFetches(app.window()->contentItem());
        QVERIFY2(fetched.isEmpty(), qPrintable(fetched));
    }
};

QTEST_MAIN(TstPlainText)
#include "tst_plain_text.moc"
