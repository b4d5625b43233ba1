#!/usr/bin/env bash
# The desktop program's shell as a user reaches it through the accessibility
# bus: menus, the settings sheet found by its labels, the about box, the text
# viewer and its find box. Runs inside the GUI harness session:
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

pid=$(ui start -- "$program")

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
ui menu "&Действия" "&Закрыть"

ui menu "&Файл" "&Выход"
ui wait-exit "$pid"
echo PASS
