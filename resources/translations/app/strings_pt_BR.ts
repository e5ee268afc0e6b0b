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
        <source>The current %1 installation seems to be missing essential files.&lt;br&gt;&lt;br&gt;You can try automatic repair or ignoring this error. If these don&apos;t work, you need to re-install the application.&lt;br&gt;&lt;br&gt;For installation instructions, see the &lt;a href=&apos;%2&apos;&gt;related support article&lt;/a&gt;.</source>
        <translation>Parece que estão faltando arquivos essenciais na instalação atual do %1.&lt;br&gt;&lt;br&gt;Você pode tentar o reparo automático ou ignorar este erro. Se isso não funcionar, será preciso reinstalar o aplicativo.&lt;br&gt;&lt;br&gt;Para instruções de instalação, consulte o &lt;a href=&apos;%2&apos;&gt;artigo de suporte relacionado&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Automatic repair</source>
        <translation>Reparo automático</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>The application crash handling component can&apos;t be set up properly.</source>
        <translation>O componente de tratamento de falhas do aplicativo não pode ser configurado corretamente.</translation>
    </message>
</context>
</TS>
