#pragma once

#include <QPointer>
#include <QWidget>

namespace varnu {

class AppModel;
class NativeNotice;
class NativeNotifier;
class VarnuNative;

// The band over the top of the main window's page, at most two cards in a centred column:
// the coordinator's notice, and the one-time offer to turn notifications on. It takes its
// own room in the window's column (the page below moves down) and is hidden while it holds
// no card, so it never lies over a control nor hides a line of the page.
class NativeBanners final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideMargin = 20;
    static constexpr int kTopMargin = 12;
    static constexpr int kBottomMargin = 4;
    static constexpr int kMaxWidth = 680;  // margins included
    static constexpr int kSpacing = 8;

    // Whether the offer is shown: not answered in this window, notifications possible
    // here, never offered, never asked, and a ready organisation with a workspace.
    static bool offersConsent(bool dismissedHere, const NativeNotifier& notifier,
                              const AppModel& app);

    NativeBanners(VarnuNative& native, AppModel& app, QWidget* parent = nullptr);

    QWidget* noticeCard() const { return m_noticeCard; }
    QWidget* consentCard() const { return m_consentCard; }
    // The centred column that holds the cards.
    QWidget* column() const { return m_column; }

private:
    void follow();

    QPointer<VarnuNative> m_native;
    AppModel& m_app;
    bool m_consentDismissed = false;
    QWidget* m_column;
    QWidget* m_noticeCard;
    NativeNotice* m_notice;
    QWidget* m_consentCard;
};

}  // namespace varnu
