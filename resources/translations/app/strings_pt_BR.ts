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
    <message>
        <source>The update could not be started. Please try again later.</source>
        <translation>Não foi possível iniciar a atualização. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>A newer version of the application is available. Do you want to download it now?</source>
        <translation>Uma versão mais recente do aplicativo está disponível. Deseja baixá-la agora?</translation>
    </message>
    <message>
        <source>New version available. To keep using the application, you need to update it to the latest version.</source>
        <translation>Nova versão disponível. Para continuar usando o aplicativo, você precisa atualizá-lo para a versão mais recente.</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>Atualizar agora</translation>
    </message>
    <message>
        <source>Update on close</source>
        <translation>Atualizar ao fechar</translation>
    </message>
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
