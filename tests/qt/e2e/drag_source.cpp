// A window to drag from in the end-to-end run: pressing the mouse in it
// starts a drag that offers what a file manager offers for a file (its URL,
// and its address as text), or with --text only a text.
//
// Usage: drag_source FILE | drag_source --text TEXT

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <utility>

namespace {

class DragSource final : public QWidget {
public:
    DragSource(QString payload, bool textOnly) : payload_(std::move(payload)), textOnly_(textOnly) {
        setWindowTitle(QStringLiteral("varnel-e2e-drag-source"));
        setFixedSize(160, 80);
        move(0, 0);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto data = std::make_unique<QMimeData>();
        if (textOnly_) {
            data->setText(payload_);
        } else {
            const QUrl url = QUrl::fromLocalFile(payload_);
            data->setUrls({url});
            data->setText(url.toString());
        }
        auto* drag = new QDrag(this);  // owned by this window
        drag->setMimeData(data.release());
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }

private:
    QString payload_;
    bool textOnly_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool textOnly = arguments.size() == 3 && arguments[1] == QLatin1String("--text");
    if (arguments.size() != (textOnly ? 3 : 2)) return 2;
    DragSource source(arguments.last(), textOnly);
    source.show();
    return QApplication::exec();
}
