<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% concluído)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Cancelado)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Falhou)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Nenhum download disponível ainda</translation>
    </message>
</context>
</TS>
