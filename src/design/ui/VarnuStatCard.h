#pragma once

#include <QHash>
#include <QWidget>
#include <optional>

namespace varnu {

// A dashboard tile: caption (two lines at most), figure (with an optional "/ of"), and a sub-line
// of at most two lines with an optional status dot. The hero variant sits on the brand gradient.
class VarnuStatCard : public QWidget {
    Q_OBJECT
public:
    VarnuStatCard(const QString& label, const QString& value, std::optional<QString> of,
                  const QString& sub, bool showDot, bool hero, QWidget* parent = nullptr);

    void setValue(const QString& value, std::optional<QString> of = std::nullopt);
    void setSub(const QString& sub);
    QRectF cardRect() const;
    // The sub-line as drawn at the current width (elided after its second line).
    QStringList subLines() const;
    // The caption as drawn at the current width: folded onto a second line when the card is
    // narrow, elided only after that.
    QStringList labelLines() const;
    bool isHero() const { return m_hero; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    QStringList subLinesFor(qreal textWidth) const;
    QStringList labelLinesFor(qreal cardWidth) const;
    qreal cardHeightFor(qreal cardWidth) const;

    QString m_label;
    QString m_value;
    std::optional<QString> m_of;
    QString m_sub;
    bool m_showDot;
    bool m_hero;
    // Heights by width, as laid out for the caption and sub-line now: the cards' row asks
    // every card several times per layout pass, and each answer lays text out.
    mutable QHash<int, int> m_heightForWidth;
};

}  // namespace varnu
