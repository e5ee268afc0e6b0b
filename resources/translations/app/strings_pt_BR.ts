<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Não é possível criar o diretório de dados do aplicativo. Algumas funções podem não funcionar corretamente. Entre em contato com o seu departamento de TI.</translation>
    </message>
</context>
</TS>
