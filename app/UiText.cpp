/*
 * Turns string table entries into Qt strings and cuts prompts and menu texts into the parts that
 * windows show.
 */
#include "app/UiText.h"

#include <string>
#include <vector>

#include "res/StringTable.h"

namespace vesmar {

QString UiText(unsigned id) {
    return QString::fromStdString(LoadString(id));
}

QString UiFormat(unsigned id, std::initializer_list<QString> args) {
    std::vector<std::string> bytes;
    for (const QString& arg : args) bytes.push_back(arg.toStdString());
    // Pads missing inserts with empty strings so that the four indexes below exist; a fifth would
    // be cut off.
    bytes.resize(4);
    // The shell's texts take at most four inserts.
    return QString::fromStdString(FormatString(id, {bytes[0], bytes[1], bytes[2], bytes[3]}));
}

QString UiPromptStatus(unsigned id) {
    const QString prompt = UiText(id);
    return prompt.section(QLatin1Char('\n'), 0, 0);
}

QString UiPromptTip(unsigned id) {
    const QString prompt = UiText(id);
    const int split = prompt.indexOf(QLatin1Char('\n'));
    // Without a line break `split` is -1, and mid(0) would return the whole prompt as a tooltip.
    return split < 0 ? QString() : prompt.mid(split + 1);
}

QString UiPlainText(const QString& menuText) {
    QString text = menuText.section(QLatin1Char('\t'), 0, 0);
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A doubled mark stands for a real ampersand: "A && B" gives "A & B".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace vesmar
