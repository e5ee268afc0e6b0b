<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>StatusDialog</name>
    <message>
        <source>Zazizor Irazure Zozided</source>
        <translation>Zazizor Irazure Zozided</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Download dell&apos;aggiornamento in corso...</translation>
    </message>
    <message>
        <source>0 of 0 MB done.</source>
        <translation>0 di 0 MB completati.</translation>
    </message>
    <message>
        <source>%1 of %2 MB done.</source>
        <translation>%1 di %2 MB completati.</translation>
    </message>
</context>
</TS>
