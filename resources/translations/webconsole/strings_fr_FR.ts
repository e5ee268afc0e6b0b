<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% terminé)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Annulé)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Échec)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Aucun téléchargement pour le moment</translation>
    </message>
</context>
</TS>
