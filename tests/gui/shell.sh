#!/usr/bin/env bash
# The desktop program's shell as a user reaches it through the accessibility
# bus: menus, the settings sheet found by its labels and its folder picker in
# Russian, the about box, the text viewer and its find box, the pipeline list
# and card, and Ctrl+F4 in each child window. Runs inside the GUI harness session:
#   /work/shared/gui/session.sh tests/gui/shell.sh build/bin/vesmar
set -euo pipefail
program=$(realpath "${1:-build/bin/vesmar}")
harness=${GUI_HARNESS:-/work/shared/gui}
ui() { "$harness/ui.py" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VESMAR_CONFIG="$work/vesmar.ini"
printf '[Software]\nVesmar\\3.3\\Config\\options\\LangID=RUS\nVesmar\\3.3\\Config\\pipeline\\Count=1\nVesmar\\3.3\\Config\\pipeline\\PPL0="1,imp.ppl,Импорт склада"\n' > "$VESMAR_CONFIG"
printf 'первая строка\r\nвторая строка\r\n' | iconv -f UTF-8 -t WINDOWS-1251 > "$work/protocol.txt"
cp "$(dirname "$0")/../fixtures/pipeline/small.ppl" "$work/imp.ppl"
mkdir "$work/папка"

pid=$(ui start -- "$program")
# Keys go to the window with the input focus; without a window manager a
# closed dialog leaves it nowhere, so the main window takes it first.
press() {
    xdotool search --onlyvisible --pid "$pid" --name "^Весмар( - .*)?$" windowfocus --sync \
        >/dev/null 2>&1 || true
    ui key "$@"
}

# The settings sheet: every field by its label, every page by its tab.
ui menu "&Файл" "Параметры..."
ui wait-window "Параметры Весмара"
ui set-text "Каталог профилей" "$work/"
ui set-text "Каталог протокола" "$work/"
ui set-text "Файл протокола" "protocol.txt"
ui set-text "Каталог сообщений" "$work/"
ui set-text "Файл сообщений" "messages.txt"
ui click "Профиль импорта" --window "Параметры Весмара"
ui select-combo "Файл профиля импорта" "imp.ppl"
ui wait-text "Импорт склада"
# The folder picker beside a folder field, named after its field.
ui click "Выбрать: Каталог профилей" --window "Параметры Весмара"
ui wait-window "Каталог профилей"
# Qt's dialog in Russian: the type of a folder and the date as Russian write it.
rows=$(ui table-rows --name "Файлы" --window "Каталог профилей")
printf '%s\n' "$rows" | grep -q "^папка"$'\t'".*"$'\t'"Папка"$'\t'"$(date +%d.%m.%Y) "
ui screenshot "$work/folder-dialog.png"
ui click "Отмена" --window "Каталог профилей"
ui wait-closed "Каталог профилей"
ui click "Обмен" --window "Параметры Весмара"
ui set-text "Интервал обмена, мин" "15"
ui set-text "Имя архива" "arc.zip"
ui click "Обработка" --window "Параметры Весмара"
ui click "Запись протокола операций в файл" --window "Параметры Весмара"
ui click "Интерфейс" --window "Параметры Весмара"
ui click "Сохранять позицию окна программы" --window "Параметры Весмара"
ui screenshot "$work/settings.png"
ui click "OK" --window "Параметры Весмара"
ui wait-closed "Параметры Весмара"
grep -q 'DirPpl=' "$VESMAR_CONFIG"
grep -q 'PplImp=imp.ppl' "$VESMAR_CONFIG"
grep -q 'WriteOpr=1' "$VESMAR_CONFIG"
grep -q 'ExcTime=15' "$VESMAR_CONFIG"

# The about box.
ui menu "&?" "&О программе..."
ui wait-window "О программе Весмар"
ui click "Показывать диалог при запуске" --window "О программе Весмар"
ui click "OK" --window "О программе Весмар"
ui wait-closed "О программе Весмар"
grep -q 'SplashW=1' "$VESMAR_CONFIG"

# The viewer: a new text, replace a word in it, close it at once.
ui menu "&Файл" "&Создать"
ui wait-window "Новый1"
ui set-text "Текст" "первая строка"
ui menu "&Правка" "&Заменить"
ui wait-window "Заменить"
ui set-text "Что" "строка"
ui set-text "Чем" "строчка"
ui click "Заменить все" --window "Заменить"
ui click "Закрыть" --window "Заменить"
# Ctrl+F4, the key "Закрыть" of the actions menu shows, closes the viewer.
ui wait-text "первая строчка"
press ctrl+F4
ui wait-text "первая строчка" --gone

# The list and the card: the card's buttons by their labels, Ctrl+F4
# closing the card and the list.
ui menu "&Файл" "Про&фили данных"
ui select-row "Импорт склада"
press Return
ui wait-window "Весмар - Профиль"
card=$(ui dump --window "Весмар - Профиль")
for button in "OK" "Запись" "Отмена" "Добавить" "Вставить" "Изменить" "Удалить"; do
    printf '%s\n' "$card" | grep -q "push button '$button'"
done
ui screenshot "$work/card.png"
press ctrl+F4
ui wait-window "Весмар - Профили данных"
ui select-row "Импорт склада"
press ctrl+F4
ui wait-text "Импорт склада" --gone
[ "$(ui windows | grep -c 'Весмар - ')" = 0 ]

ui menu "&Файл" "&Выход"
ui wait-exit "$pid"
echo PASS
