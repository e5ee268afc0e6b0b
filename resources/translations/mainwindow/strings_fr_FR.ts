<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Téléchargement commencé</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>Le fichier sera enregistré dans : %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Téléchargement terminé</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>Fichier téléchargé avec succès : %1.</translation>
    </message>
</context>
</TS>
