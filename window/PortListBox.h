#pragma once

#include <QComboBox>

namespace window {

// The editable port list of both programs. It tells apart the user's changes
// from the program's (made with the box's signals blocked): userChangedText() fires for each edit of the text,
// each completion, each pick from the list (also a pick of the item that is
// shown already), and never for a change the program makes.
class PortListBox : public QComboBox {
    Q_OBJECT

public:
    explicit PortListBox(QWidget *parent = nullptr);

    // Fills the list; each item shows the device it stands for as a tooltip
    // (seriallink::portDescription(), read again each time the list drops down).
    void setPortItems(const QStringList &names);
    // Puts an item at `index` without touching the text.
    void insertItemQuietly(int index, const QString &name);
    void setTextQuietly(const QString &text);
    // Removes an item without touching the text; an index past the end is ignored.
    void removeItemQuietly(int index);

    void showPopup() override;

signals:
    void userChangedText();

private:
    void describeItem(int index);
    // Shows `text` in the edit field (signals blocked by the caller).
    void showText(const QString &text);
    void onEditTextChanged();
    void onTextActivated();

    bool textChangedSinceActivation_ = false;
};

} // namespace window
