#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

namespace varnu {

// A segmented picker: options left to right on a quiet rounded track; the selected one sits
// on a raised tile. Each option may show a number badge from `count` (zero included).
// Options are identified by value; a click selects its value (also the selected one again).
class VarnuSegment : public QWidget {
    Q_OBJECT
public:
    using Option = QPair<QVariant, QString>;
    using Count = std::function<std::optional<qint64>(const QVariant&)>;

    VarnuSegment(QList<Option> options, QVariant selection, Count count = {},
                 QWidget* parent = nullptr);

    QVariant selection() const { return m_selection; }
    // Selects a value without emitting `activated`; a value outside the options leaves
    // every option unselected.
    void setSelection(const QVariant& value);
    // Re-reads the badges (call after the counted data changed).
    void refreshCounts();

    int optionCount() const { return int(m_buttons.size()); }
    QAbstractButton* optionButton(int index) const { return m_buttons.value(index); }
    // The badge text of an option as shown now; empty without a badge.
    QString badgeText(int index) const;

Q_SIGNALS:
    // Every click, with the clicked value.
    void activated(const QVariant& value);
    void selectionChanged(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class SegmentOption;
    void choose(const QVariant& value);

    QList<Option> m_options;
    QVariant m_selection;
    Count m_count;
    QList<QAbstractButton*> m_buttons;
};

}  // namespace varnu
