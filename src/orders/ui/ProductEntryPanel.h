#pragma once

#include <QString>
#include <QWidget>
#include <array>

class ProductPhotoStrip;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The order window's product line: the code typed, its item number and description, quantity,
// discounts, prices, packaging, unit, stock, similar products and the product's pictures.
class ProductEntryPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ProductEntryPanel(QWidget* parent = nullptr);

    // The pictures of a product's IMAGEM (the shared placeholder without one), the first shown.
    void showPictures(const QString& imagem);
    // The IMAGEM of the pictures shown and whether any are.
    const QString& shownImage() const { return m_shownImage; }
    bool hasPictures() const;

    QLineEdit* edCodigo;
    QPushButton* btBuscaProduto;
    QLineEdit* edItem;
    QLabel* lbDescricao;
    QLineEdit* edQuantidade;
    std::array<QLineEdit*, 7> edDesconto{};
    QLabel* lbDescontoMaximo;
    QLabel* lbAdicionalUF;
    QLineEdit* edAdicionalUF;
    QLabel* lbBruto;
    QLabel* lbLiquido;
    QLabel* lbComImposto;
    QLabel* lbEmbalagem;
    QLabel* lbUnidade;
    QLabel* lbEstoque;
    QComboBox* cbSimilar;
    // The picture ("imProduto") with "<" and ">" beside it.
    ProductPhotoStrip* fotos;
    QPushButton* btAdicionar;

private:
    QString m_shownImage; // IMAGEM of the pictures shown
};
