<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>ApplicationServices</name>
    <message>
        <source>Invalid site URL detected, please check your settings.</source>
        <translation>URL do site inválida detectada. Verifique suas configurações.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Não é possível criar o diretório de dados do aplicativo. Algumas funções podem não funcionar corretamente. Entre em contato com o seu departamento de TI.</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
</context>
</TS>
