/*
 * Exercises the dark scheme and the animation setting as read over D-Bus from a settings portal.
 * FakePortal answers the reads on a connection of its own, PortalTest registers it under a name
 * unique to the process, and the object under test is given that name. The appearance starts
 * light, turns dark when the answer arrives, and then follows change signals. Both ends share one
 * thread, so nothing arrives until a test spins the event loop.
 */
#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include "platform/ReduceMotion.h"
#include "platform/SystemAppearance.h"
#include "support/DevServerFixture.h"

namespace varnu {
namespace {

// Only an unsigned 1 means dark, whether bare or inside one or two variants. The string "1" is
// refused although QVariant could convert it to a number.
TEST(PortalAppearance, OnlyPreferDarkIsDark) {
    struct Case {
        QVariant value;
        bool dark;
    };
    const Case cases[] = {
        {QVariant::fromValue(uint(0)), false},
        {QVariant::fromValue(uint(1)), true},
        {QVariant::fromValue(uint(2)), false},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1)))), true},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1))))), true},
        {QVariant(QStringLiteral("1")), false},
        {QVariant(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalAppearance::isDarkScheme(c.value), c.dark) << c.value.typeName();
}

// A stand-in for xdg-desktop-portal's Settings interface, exported on its own connection
// to the session bus so calls really cross the bus.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Makes ReadOne fail as an unknown method, as on a portal that offers only Read.
    bool legacyOnly = false;
    uint scheme = 1;
    bool animations = false;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& ns, const QString& key) {
        if (legacyOnly) {
            // An explicit error reply takes the place of the normal one, so the empty value
            // returned next is never sent.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne here"));
            return {};
        }
        return QDBusVariant(valueOf(ns, key));
    }
    QDBusVariant Read(const QString& ns, const QString& key) {
        // The old method wraps the value once more.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(valueOf(ns, key))));
    }

public:
    // Only the animation key is told apart; every other request gets the colour scheme.
    QVariant valueOf(const QString& ns, const QString& key) const {
        if (ns == QLatin1String("org.gnome.desktop.interface") &&
            key == QLatin1String("enable-animations"))
            return QVariant(animations);
        return QVariant::fromValue(scheme);
    }
};

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("fake-portal"));
        if (!bus.isConnected())
            GTEST_SKIP() << "no session bus";
        // The process id keeps test runs that share a session bus from claiming the same name.
        service = QStringLiteral("app.varnu.test.portal%1").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(bus.registerService(service));
        ASSERT_TRUE(bus.registerObject(QString::fromLatin1(PortalAppearance::kPath), &portal,
                                       QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped, so there may be no connection to
        // undo.
        if (!bus.isConnected())
            return;
        bus.unregisterObject(QString::fromLatin1(PortalAppearance::kPath));
        bus.unregisterService(service);
        // Qt keeps connections by name. Without this the next test would get the old one back
        // instead of a new connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    void emitChange(uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(PortalAppearance::kPath),
            QString::fromLatin1(PortalAppearance::kInterface), QStringLiteral("SettingChanged"));
        // The signal carries namespace, key and value, with the value wrapped in a variant.
        signal << QString::fromLatin1(PortalAppearance::kNamespace)
               << QString::fromLatin1(PortalAppearance::kKey)
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        bus.send(signal);
    }

    // An empty name gives an unconnected placeholder until SetUp opens the real connection.
    QDBusConnection bus{QString()};
    QString service;
    FakePortal portal;
};

TEST_F(PortalTest, ReadsTheSchemeAndFollowsItsChanges) {
    PortalAppearance appearance(nullptr, service);
    QSignalSpy spy(&appearance, &SystemAppearance::changed);
    EXPECT_FALSE(appearance.isDark());  // light until the portal answers
    ASSERT_TRUE(test::spinUntil([&] { return appearance.isDark(); }));
    EXPECT_EQ(spy.count(), 1);

    emitChange(2);
    ASSERT_TRUE(test::spinUntil([&] { return !appearance.isDark(); }));
    emitChange(2);  // unchanged: no second signal
    emitChange(1);
    ASSERT_TRUE(test::spinUntil([&] { return appearance.isDark(); }));
    // Dark, light, dark make three signals. Messages from one sender arrive in order, so by the
    // time the final 1 has taken effect the repeated 2 has been handled too, and it added nothing.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(PortalTest, FallsBackToTheOlderReadMethod) {
    // Set before the client exists, so its first read already meets the missing method.
    portal.legacyOnly = true;
    PortalAppearance appearance(nullptr, service);
    EXPECT_TRUE(test::spinUntil([&] { return appearance.isDark(); }));
}

TEST_F(PortalTest, ReduceMotionFollowsTheDesktopAnimationSetting) {
    ReduceMotion motion;
    // The meaning is inverted: animations off on the desktop is reduced motion on.
    portal.animations = false;
    motion.readFromDesktop(service);
    EXPECT_TRUE(test::spinUntil([&] { return motion.isOn(); }));
}

TEST(PortalAppearanceWithoutPortal, StaysLight) {
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // Nobody owns this name, so the read can only fail.
    PortalAppearance appearance(nullptr, QStringLiteral("app.varnu.test.nobody.here"));
    QSignalSpy spy(&appearance, &SystemAppearance::changed);
    // Give the failed call time to come back.
    test::runEventsFor(300);
    EXPECT_FALSE(appearance.isDark());
    // Light was already the starting value, so the failure must not be announced as a change.
    EXPECT_EQ(spy.count(), 0);
}

}  // namespace
}  // namespace varnu

#include "SystemAppearanceTest.moc"
