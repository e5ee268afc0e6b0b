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
    <message>
        <source>Session not created</source>
        <translation>Sessão não criada</translation>
    </message>
    <message>
        <source>The console has no usable address for the sessions service.</source>
        <translation>O console não tem um endereço utilizável para o serviço de sessões.</translation>
    </message>
    <message>
        <source>The sessions service did not accept the sign-in. Please try again in a moment.</source>
        <translation>O serviço de sessões não aceitou o acesso. Tente novamente em instantes.</translation>
    </message>
    <message>
        <source>The sessions service could not be reached: %1</source>
        <translation>Não foi possível acessar o serviço de sessões: %1</translation>
    </message>
    <message>
        <source>The answer of the sessions service could not be read.</source>
        <translation>Não foi possível ler a resposta do serviço de sessões.</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>Your sign-in has expired. Please sign in again.</source>
        <translation>Seu acesso expirou. Entre novamente.</translation>
    </message>
    <message>
        <source>Session not ended</source>
        <translation>Sessão não encerrada</translation>
    </message>
    <message>
        <source>The console is not open.</source>
        <translation>O console não está aberto.</translation>
    </message>
    <message>
        <source>No support session is active.</source>
        <translation>Nenhuma sessão de suporte está ativa.</translation>
    </message>
    <message>
        <source>The console is not connected. Please try again once it has loaded.</source>
        <translation>O console não está conectado. Tente novamente quando ele tiver carregado.</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Falha no download</translation>
    </message>
    <message>
        <source>%1 was not downloaded: %2</source>
        <translation>%1 não foi baixado: %2</translation>
    </message>
    <message>
        <source>Please sign in first, then create the session again.</source>
        <translation>Entre primeiro e, em seguida, crie a sessão novamente.</translation>
    </message>
    <message>
        <source>The link does not lead to the console&apos;s site.</source>
        <translation>O link não leva ao site do console.</translation>
    </message>
    <message>
        <source>The console does not open links from outside in it, even once you are signed in. Please sign in and find the page in the console.</source>
        <translation>O console não abre nele links externos, nem mesmo depois que você entra. Entre e encontre a página no console.</translation>
    </message>
    <message>
        <source>The console is already open and does not open links from outside in it. Please find the page in the console.</source>
        <translation>O console já está aberto e não abre nele links externos. Encontre a página no console.</translation>
    </message>
    <message>
        <source>Link not opened</source>
        <translation>Link não aberto</translation>
    </message>
    <message>
        <source>File not opened</source>
        <translation>Arquivo não aberto</translation>
    </message>
    <message>
        <source>No program could open %1. It is saved in %2.</source>
        <translation>Nenhum programa conseguiu abrir %1. Ele está salvo em %2.</translation>
    </message>
    <message>
        <source>Folder not shown</source>
        <translation>Pasta não exibida</translation>
    </message>
    <message>
        <source>No program could show the folder of %1. It is saved in %2.</source>
        <translation>Nenhum programa conseguiu exibir a pasta de %1. Ele está salvo em %2.</translation>
    </message>
</context>
</TS>
