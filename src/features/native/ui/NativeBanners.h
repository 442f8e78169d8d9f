#pragma once

#include <QPointer>
#include <QWidget>

namespace varnu {

class AppModel;
class NativeNotice;
class NativeNotifier;
class VarnuNative;

// The cards laid over the top of the main window's content, at most two: the
// coordinator's notice, and the one-time offer to turn notifications on. It takes no
// room from the content and no clicks outside its cards: it sizes itself to them.
class NativeBanners final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 20;
    static constexpr int kTopMargin = 12;
    static constexpr int kMaxWidth = 680;  // margins included
    static constexpr int kSpacing = 8;

    // Whether the offer is shown: not answered in this window, notifications possible
    // here, never offered, never asked, and a ready organisation with a workspace.
    static bool offersConsent(bool dismissedHere, const NativeNotifier& notifier,
                              const AppModel& app);

    // Lays itself over `over` (its parent), following its size.
    NativeBanners(VarnuNative& native, AppModel& app, QWidget* over);

    QWidget* noticeCard() const { return m_noticeCard; }
    QWidget* consentCard() const { return m_consentCard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    QPointer<VarnuNative> m_native;
    AppModel& m_app;
    bool m_consentDismissed = false;
    QWidget* m_noticeCard;
    NativeNotice* m_notice;
    QWidget* m_consentCard;
};

}  // namespace varnu
