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
<context>
    <name>PrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>0 pages</source>
        <translation>0 páginas</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Pares</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Ímpares</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>e.g. 2-6, 9, 12-16</source>
        <translation>p. ex. 2-6, 9, 12-16</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolução</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Configurar página</translation>
    </message>
    <message>
        <source>Save to PDF</source>
        <translation>Salvar como PDF</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>page</source>
        <translation>página</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>páginas</translation>
    </message>
    <message>
        <source>Rendering page %1 (%2 of %3)</source>
        <translation>Processando a página %1 (%2 de %3)</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Imprimindo...</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Falha na impressão</translation>
    </message>
</context>
<context>
    <name>PrintDialogProgressOverlay</name>
    <message>
        <source>Generating preview...</source>
        <translation>Gerando visualização...</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Save to PDF</source>
        <translation>Salvar como PDF</translation>
    </message>
    <message>
        <source>Failed to save PDF at the selected location</source>
        <translation>Não foi possível salvar o PDF no local selecionado</translation>
    </message>
</context>
</TS>
