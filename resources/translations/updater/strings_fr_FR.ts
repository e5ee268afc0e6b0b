<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>StatusDialog</name>
    <message>
        <source>Zazizor Irazure Zozided</source>
        <translation>Zazizor Irazure Zozided</translation>
    </message>
    <message>
        <source>Downloading update...</source>
        <translation>Téléchargement de la mise à jour...</translation>
    </message>
    <message>
        <source>0 of 0 MB done.</source>
        <translation>0 sur 0 Mo terminés.</translation>
    </message>
    <message>
        <source>%1 of %2 MB done.</source>
        <translation>%1 sur %2 Mo terminés.</translation>
    </message>
</context>
</TS>
