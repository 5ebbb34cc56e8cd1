<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>FailureDetails</name>
    <message>
        <source>Это не PDF файл, или он повреждён и не читается.</source>
        <translation>This is not a PDF file, or it is damaged and cannot be read.</translation>
    </message>
    <message>
        <source>Файл защищён паролем: без пароля его не открыть.</source>
        <translation>The file is protected by a password: it does not open without it.</translation>
    </message>
    <message>
        <source>Файл уже закрыт: изменить его защиту может только владелец.</source>
        <translation>The file is already locked: only its owner can change its protection.</translation>
    </message>
    <message>
        <source>На диске не хватает места для файла.</source>
        <translation>There is not enough space on the disk for the file.</translation>
    </message>
    <message>
        <source>Нет прав на запись в каталог.</source>
        <translation>There is no permission to write to the folder.</translation>
    </message>
    <message>
        <source>Каталог не существует, и его нельзя создать.</source>
        <translation>The folder does not exist and cannot be created.</translation>
    </message>
    <message>
        <source>Файл не найден или его нельзя прочитать.</source>
        <translation>The file is not found or cannot be read.</translation>
    </message>
    <message>
        <source>У файла есть другие имена: закрыть его на месте нельзя, они остались бы открытыми.</source>
        <translation>The file has other names: it cannot be locked in place, they would stay unlocked.</translation>
    </message>
    <message>
        <source>Файл зашифрован способом, который программа не умеет открывать.</source>
        <translation>The file is encrypted in a way this program cannot open.</translation>
    </message>
    <message>
        <source>Внутренняя ошибка: %1</source>
        <translation>Internal error: %1</translation>
    </message>
</context>
<context>
    <name>TFrameArhivator</name>
    <message>
        <source>на замок</source>
        <translation>lock</translation>
    </message>
</context>
<context>
    <name>TFrameOptions</name>
    <message>
        <source>внешний вид</source>
        <translation>appearance</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Выберите PDF файл и каталог
 куда будет сохранен обработанный файл.</source>
        <translation>Choose a PDF file and the folder
 where the locked file will be saved.</translation>
    </message>
    <message>
        <source>PDF файл</source>
        <translation>PDF file</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Выберите PDF файл который надо закрыть</source>
        <translation>Choose the PDF file to lock</translation>
    </message>
    <message>
        <source>Выберите каталог куда сохранится файл</source>
        <translation>Choose the folder to save the file in</translation>
    </message>
    <message>
        <source>Закрыть 
PDF файл</source>
        <translation>Lock
PDF file</translation>
    </message>
    <message>
        <source>Tolbrek Ferrask закрывает PDF файл от печати, копирования и изменения. Документ по-прежнему открывается без пароля, но только для чтения.</source>
        <translation>Tolbrek Ferrask locks a PDF file against printing, copying and changing. The document still opens without a password, but for reading only.</translation>
    </message>
    <message>
        <source>Сайт компании Tolbrek. </source>
        <translation>Tolbrek's website. </translation>
    </message>
    <message>
        <source>Клуб Tolbrek в социальной сети: </source>
        <translation>Tolbrek's club on a social network: </translation>
    </message>
    <message>
        <source>%1 успешно закрыт.</source>
        <translation>%1 locked.</translation>
    </message>
    <message>
        <source>Произошла ошибка. %1 не закрыт.</source>
        <translation>An error occurred. %1 is not locked.</translation>
    </message>
</context>
</TS>
