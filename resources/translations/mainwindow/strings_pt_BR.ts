<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Download iniciado</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>O arquivo será salvo em: %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Download concluído</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>Arquivo baixado com sucesso: %1.</translation>
    </message>
</context>
</TS>
