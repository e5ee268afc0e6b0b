<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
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
</context>
<context>
    <name>StorageAlert</name>
    <message>
        <source>Your settings cannot be saved: the disk may be full or the configuration folder read-only. Changes made now are lost when the application closes.</source>
        <translation>Não é possível salvar suas configurações: o disco pode estar cheio ou a pasta de configuração pode ser somente leitura. As alterações feitas agora serão perdidas quando o aplicativo for fechado.</translation>
    </message>
    <message>
        <source>The log file cannot be written: the disk may be full. Problems that occur now may not be found later.</source>
        <translation>Não é possível gravar o arquivo de log: o disco pode estar cheio. Problemas que ocorrerem agora talvez não possam ser encontrados depois.</translation>
    </message>
    <message>
        <source>The application&apos;s data cannot be saved: the disk may be full or the data folder read-only. Stored web console data, usage data and crash reports may be lost.</source>
        <translation>Não é possível salvar os dados do aplicativo: o disco pode estar cheio ou a pasta de dados pode ser somente leitura. Os dados armazenados do console web, os dados de uso e os relatórios de falhas podem ser perdidos.</translation>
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
<context>
    <name>Logging</name>
    <message>
        <source>Log not exported</source>
        <translation>Log não exportado</translation>
    </message>
    <message>
        <source>Name already taken</source>
        <translation>Nome já em uso</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; already exists in that folder. Please choose another name.</source>
        <translation>Já existe um arquivo chamado “%1” nessa pasta. Escolha outro nome.</translation>
    </message>
    <message>
        <source>The log could not be saved as:</source>
        <translation>Não foi possível salvar o log como:</translation>
    </message>
    <message>
        <source>Log exported</source>
        <translation>Log exportado</translation>
    </message>
    <message>
        <source>The log was saved as:</source>
        <translation>O log foi salvo como:</translation>
    </message>
</context>
</TS>
