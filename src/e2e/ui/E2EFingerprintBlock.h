#pragma once

#include <QWidget>

namespace varnu {

class ThemedLabel;

// A host-key fingerprint in its groups, selectable, in a quiet framed box; muted for a
// superseded fingerprint shown for comparison.
class E2EFingerprintBlock final : public QWidget {
    Q_OBJECT
public:
    E2EFingerprintBlock(const QString& fingerprint, bool muted, QWidget* parent = nullptr);
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedLabel* m_text;
};

}  // namespace varnu
