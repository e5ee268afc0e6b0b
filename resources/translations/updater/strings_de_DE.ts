<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>StatusDialog</name>
    <message>
        <source>Zazizor Irazure Zozided</source>
        <translation>Zazizor Irazure Zozided</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Update wird heruntergeladen...</translation>
    </message>
    <message>
        <source>0 of 0 MB done.</source>
        <translation>0 von 0 MB fertig.</translation>
    </message>
    <message>
        <source>%1 of %2 MB done.</source>
        <translation>%1 von %2 MB fertig.</translation>
    </message>
</context>
</TS>
